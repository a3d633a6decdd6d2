#include "screens/stamping.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace bbstime {

namespace {

constexpr int stampedTimeRow = 18;
constexpr int stampedTimeColumn = 30;
constexpr int stampedTimeColour = 12;

}  // namespace

void stampAll(const ByteString& timeText, const Settings& settings, TemplateSet& templates,
              ByteString& lastStamped, Console& console, FileService& files) {
  // The slots are the placeholder's width; the time formatter makes no other length.
  if (timeText.size() != placeholderText.size()) raiseError(error::internalFailure);
  drawStampedTime(console, timeText);
  lastStamped = timeText;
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
}

void drawStampedTime(Console& console, const ByteString& timeText) {
  console.setColors(stampedTimeColour);
  console.moveCursor(stampedTimeRow, stampedTimeColumn);
  console.printText("Screen Time: ");
  console.printText(timeText);
  console.endLine();
}

void fillSlots(Template& item, const ByteString& timeText) {
  char* const content = item.content.data();
  for (const std::uint32_t slot : item.slots) {
    std::copy_n(timeText.data(), placeholderText.size(), content + slot);
  }
}

}  // namespace bbstime
