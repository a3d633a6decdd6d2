#include "screens/stamping.h"

#include <string_view>

namespace bbstime {

namespace {

constexpr int stampedTimeRow = 18;
constexpr int stampedTimeColumn = 30;
constexpr int stampedTimeColour = 12;

}  // namespace

void stampAll(const ByteString& timeText, const Settings& settings, const TemplateSet& templates,
              ByteString& lastStamped, Console& console, FileService& files) {
  drawStampedTime(console, timeText);
  lastStamped = timeText;
  for (const Template& item : templates) {
    const ByteString stamped = stampTemplate(item, timeText);
    files.openFile(stampedPath(settings.outputPrefix, item), FileMode::Binary, primaryNumber,
                   screenRecordLength);
    files.writeBytes(primaryNumber, stamped);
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

ByteString stampTemplate(const Template& item, const ByteString& timeText) {
  return replaceAll(item.content, placeholderText, timeText);
}

ByteString replaceAll(const ByteString& text, const ByteString& search,
                      const ByteString& replacement, SourceLocation where) {
  const std::string_view source(text);
  const std::size_t searchLength = search.size();
  if (searchLength == 0 || source.size() < searchLength) return text;

  std::size_t occurrences = 0;
  for (std::size_t at = source.find(search); at != std::string_view::npos;
       at = source.find(search, at + searchLength)) {
    ++occurrences;
  }
  if (occurrences == 0) return text;

  // Never negative: the occurrences do not overlap, so they fit inside the text.
  const std::size_t length =
      source.size() - occurrences * searchLength + occurrences * replacement.size();
  requireTextLength(length, where);

  ByteString result;
  allocateOrRaise([&] { result.reserve(length); }, where);
  std::size_t copied = 0;
  for (std::size_t at = source.find(search); at != std::string_view::npos;
       at = source.find(search, at + searchLength)) {
    result.append(source, copied, at - copied);
    result.append(replacement);
    copied = at + searchLength;
  }
  result.append(source, copied);
  return result;
}

}  // namespace bbstime
