#include "screens/stamping.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace bbstime {

std::size_t stampAll(const ByteString& timeText, const Settings& settings, TemplateSet& templates,
                     FileService& files) {
  // The slots are the placeholder's width; the time formatter makes no other length.
  if (timeText.size() != placeholderText.size()) raiseError(error::internalFailure);
  // A write that would pass the file-size limit is refused before it starts, not half done.
  const std::optional<std::int64_t> sizeLimit = files.fileSizeLimit();
  for (Template& item : templates) {
    fillSlots(item, timeText);
    if (!item.copyPath) item.copyPath.emplace(stampedPath(settings.outputPrefix, item));
    const auto length = static_cast<std::int64_t>(item.content.size());
    files.openFile(*item.copyPath, FileMode::Binary, primaryNumber, screenRecordLength);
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
  // Held apart from the content, so that each slot takes one store of the same 8 bytes.
  std::array<char, placeholderWidth> time{};
  std::copy_n(timeText.data(), placeholderWidth, time.data());
  char* const content = item.content.data();
  for (const std::uint32_t slot : item.slots) {
    std::memcpy(content + slot, time.data(), placeholderWidth);
  }
}

}  // namespace bbstime
