#include "screens/stamping.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace bbstime {

std::size_t stampAll(const ByteString& timeText, const Settings& settings, TemplateSet& templates,
                     FileService& files) {
  // The slots are the placeholder's width; the time formatter makes no other length.
  if (timeText.size() != placeholderText.size()) raiseError(error::internalFailure);
  // A write that would pass the file-size limit is refused before it starts, not half done.
  const std::optional<std::int64_t> sizeLimit = files.fileSizeLimit();
  ByteString path;  // one buffer for every copy's path, grown at most once per name length
  for (Template& item : templates) {
    fillSlots(item, timeText);
    path.assign(settings.outputPrefix).append(item.name);
    const auto length = static_cast<std::int64_t>(item.content.size());
    files.openFile(path, FileMode::Binary, primaryNumber, screenRecordLength);
    files.requireWithinLimit(primaryNumber, length, sizeLimit);
    // Once the blocks are allocated, overwriting them cannot find the disk full.
    if (!item.copyReserved) {
      files.reserveBlocks(primaryNumber, length);
      item.copyReserved = true;
    }
    files.writeFromStart(primaryNumber, item.content);
    files.closeFile(primaryNumber);
  }
  return templates.size();
}

void fillSlots(Template& item, const ByteString& timeText) {
  char* const content = item.content.data();
  for (const std::uint32_t slot : item.slots) {
    std::copy_n(timeText.data(), placeholderText.size(), content + slot);
  }
}

}  // namespace bbstime
