#include "config/time_ini.h"

#include <array>
#include <cstdint>

#include "runtime/files/name_lookup.h"

namespace bbstime {

namespace {

constexpr FileNumber iniNumber = 1;
constexpr int iniRecordLength = 128;
constexpr std::uint8_t blank = 32;
constexpr std::uint8_t tab = 9;
constexpr std::uint8_t lineFeed = 10;
constexpr std::uint8_t carriageReturn = 13;
constexpr std::uint8_t endOfText = 26;
constexpr std::uint8_t quote = 34;
constexpr std::uint8_t comma = 44;

/// One more byte of an item; raises 15 past the longest text, 7 when memory runs out.
void addByte(ByteString& item, std::uint8_t byte, SourceLocation where) {
  requireTextLength(item.size() + 1, where);
  allocateOrRaise([&] { item.push_back(static_cast<char>(byte)); }, where);
}

bool nextIs(FileService& files, FileNumber number, std::uint8_t byte, SourceLocation where) {
  const auto next = files.peekByte(number, where);
  return next && *next == byte;
}

/// After a carriage return that has been taken: a line feed right behind it belongs
/// to the same line end.
void takeLineFeedAfterReturn(FileService& files, FileNumber number, SourceLocation where) {
  if (nextIs(files, number, lineFeed, where)) files.takeByte(number, where);
}

/// After a closing quote: skip blanks, tabs and line feeds, then one comma or one line end.
void takeSeparatorAfterQuote(FileService& files, FileNumber number, SourceLocation where) {
  for (;;) {
    const auto next = files.peekByte(number, where);
    if (!next) return;
    if (*next == blank || *next == tab || *next == lineFeed) {
      files.takeByte(number, where);
      continue;
    }
    if (*next == comma) {
      files.takeByte(number, where);
    } else if (*next == carriageReturn) {
      files.takeByte(number, where);
      takeLineFeedAfterReturn(files, number, where);
    }
    return;
  }
}

ByteString readQuotedItem(FileService& files, FileNumber number, SourceLocation where) {
  ByteString item;
  files.takeByte(number, where);  // the opening quote
  for (;;) {
    const auto next = files.peekByte(number, where);
    if (!next) return item;  // unclosed at the end of the file: no error
    files.takeByte(number, where);
    if (*next == quote) break;
    addByte(item, *next, where);
  }
  takeSeparatorAfterQuote(files, number, where);
  return item;
}

ByteString readUnquotedItem(FileService& files, FileNumber number, SourceLocation where) {
  ByteString item;
  for (;;) {
    const auto next = files.peekByte(number, where);
    if (!next || *next == endOfText) break;  // a 26 stays, so every later item fails too
    files.takeByte(number, where);
    if (*next == comma) break;
    if (*next == carriageReturn) {
      takeLineFeedAfterReturn(files, number, where);
      break;
    }
    if (*next == lineFeed || *next == tab) continue;
    addByte(item, *next, where);
  }
  return item;
}

constexpr std::array<std::uint8_t, 256> makeUpperTable() {
  std::array<std::uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = static_cast<std::uint8_t>(byte);
  for (int byte = 'a'; byte <= 'z'; ++byte) table[byte] = static_cast<std::uint8_t>(byte - 32);
  table[132] = 142;  // a umlaut
  table[148] = 153;  // o umlaut
  table[129] = 154;  // u umlaut
  table[130] = 144;  // e acute
  table[164] = 165;  // n tilde
  table[134] = 143;  // a ring
  table[135] = 128;  // c cedilla
  return table;
}

constexpr std::array<std::uint8_t, 256> upperTable = makeUpperTable();

}  // namespace

Settings readSettings(FileService& files, const SignalRequests& signals) {
  files.openFile("TIME.INI", FileMode::Input, iniNumber, iniRecordLength);
  Settings settings;
  readItem(files, iniNumber);
  settings.outputPrefix = readItem(files, iniNumber);
  readItem(files, iniNumber);
  settings.timeFormat = upperCase(readItem(files, iniNumber));
  readItem(files, iniNumber);
  settings.interval = upperCase(readItem(files, iniNumber));
  readItem(files, iniNumber);

  // The first name is read without an end test: at least one item must follow item 7.
  for (std::int64_t place = 1;; ++place) {
    signals.endIfStopAsked();
    ByteString item = upperCase(readItem(files, iniNumber));
    if (item == "[END]") break;
    // An empty item names no file: no lookup needed.
    if (item.empty() || files.names().findFirstPlainFile(item).empty()) {
      if (settings.skippedNames.size() < maxSkippedNamesKept) {
        settings.skippedNames.push_back({std::move(item), place});
      } else {
        ++settings.moreSkipped;
      }
      if (atEndOfFile(files, iniNumber)) break;
      continue;
    }
    settings.templateNames.push_back(std::move(item));
    if (atEndOfFile(files, iniNumber)) break;
    if (settings.templateNames.size() == static_cast<std::size_t>(maxTemplateNames)) break;
  }
  files.closeFile(iniNumber);
  return settings;
}

ByteString readItem(FileService& files, FileNumber number, SourceLocation where) {
  while (nextIs(files, number, blank, where)) files.takeByte(number, where);
  const auto next = files.peekByte(number, where);
  if (!next || *next == endOfText) {
    raiseError(error::noItemLeft, {files.pathOf(number), "ends before the items it needs"}, where);
  }
  if (*next == quote) return readQuotedItem(files, number, where);
  return readUnquotedItem(files, number, where);
}

bool atEndOfFile(FileService& files, FileNumber number, SourceLocation where) {
  const auto next = files.peekByte(number, where);
  return !next || *next == endOfText;
}

ByteString upperCase(const ByteString& text) {
  ByteString result(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    result[i] = static_cast<char>(upperTable[static_cast<std::uint8_t>(text[i])]);
  }
  return result;
}

}  // namespace bbstime
