#include "runtime/console/key_decoder.h"

#include <algorithm>

#include "runtime/console/cp437.h"

namespace bbstime {

namespace {

constexpr char escape = 27;
// Parameters longer than this are no key any terminal sends; dropping them keeps a
// hostile input from holding the queue for ever.
constexpr std::size_t maxSequenceLength = 32;

ByteString extended(int scanCode) {
  return ByteString{'\0', static_cast<char>(scanCode)};
}

constexpr std::uint8_t letterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                              49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
int letterScanCode(char c) {
  return letterScanCodes[(c | 0x20) - 'a'];
}
bool inByteRange(char c, int low, int high) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= low && byte <= high;
}

// The scan code of "CSI number ~" by number, 0 when none: Home 1 and 7, Ins 2, Del 3,
// End 4 and 8, PgUp 5, PgDn 6, F1-F12 from 11.
constexpr std::uint8_t tildeScanCodes[25] = {0,  71, 82, 83, 79, 73, 81, 71, 79, 0, 0,   59, 60,
                                             61, 62, 63, 0,  64, 65, 66, 67, 68, 0, 133, 134};

// The key of a final byte with no parameters (CSI or SS3), 0 when none.
int plainFinalScanCode(char final, bool ss3) {
  switch (final) {
    case 'A':
      return 72;
    case 'B':
      return 80;
    case 'C':
      return 77;
    case 'D':
      return 75;
    case 'H':
      return 71;
    case 'F':
      return 79;
    default:
      break;
  }
  if (ss3 && final >= 'P' && final <= 'S') return 59 + final - 'P';
  return 0;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, std::int64_t nowMilliseconds) {
  if (bytes.empty()) return;
  if (head_ > 0 && head_ * 2 >= queue_.size()) {
    queue_.erase(0, head_);
    head_ = 0;
  }
  queue_.append(bytes);
  lastFeed_ = nowMilliseconds;
}

KeyDecoder::Step KeyDecoder::decodeUtf8(std::string_view bytes, bool timedOut) const {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  Step itself{Kind::key, 1, ByteString(1, bytes[0])};
  std::size_t length = 0;
  char32_t codePoint = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return itself;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return timedOut ? itself : Step{Kind::needMore, 0, {}};
    if (!inByteRange(bytes[i], 0x80, 0xBF)) return itself;
    codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  }
  const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (codePoint < smallest || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return itself;
  }
  return {Kind::key, length, ByteString(1, static_cast<char>(unicodeToCp437(codePoint)))};
}

KeyDecoder::Step KeyDecoder::decodeEscape(std::string_view bytes, bool timedOut) const {
  Step escapeKey{Kind::key, 1, ByteString(1, escape)};
  Step needMore{Kind::needMore, 0, {}};
  if (bytes.size() == 1) return timedOut ? escapeKey : needMore;
  const char second = bytes[1];
  if (second == '[' || second == 'O') {
    const bool ss3 = second == 'O';
    // SS3 alone is also Alt-O, which is what it means once nothing follows.
    const Step unfinished = ss3 ? Step{Kind::key, 2, extended(letterScanCode('O'))} : escapeKey;
    std::size_t i = 2;
    while (i < bytes.size() && inByteRange(bytes[i], 0x30, 0x3F)) ++i;
    const std::size_t parametersEnd = i;
    while (i < bytes.size() && inByteRange(bytes[i], 0x20, 0x2F)) ++i;
    if (i == bytes.size()) {
      if (i - 2 > maxSequenceLength) return {Kind::ignored, i, {}};
      return timedOut ? unfinished : needMore;
    }
    if (!inByteRange(bytes[i], 0x40, 0x7E)) {
      return ss3 && i == 2 ? unfinished : Step{Kind::ignored, i, {}};
    }
    const char final = bytes[i];
    const std::string_view parameters = bytes.substr(2, parametersEnd - 2);
    const bool plain = parametersEnd == i;  // no intermediate bytes
    int scanCode = 0;
    if (!ss3 && final == '[' && i == 2) {
      // The Linux console's F1-F5: CSI [ A to CSI [ E.
      if (bytes.size() == 3) return timedOut ? escapeKey : needMore;
      const char key = bytes[3];
      if (key >= 'A' && key <= 'E') return {Kind::key, 4, extended(59 + key - 'A')};
      return {Kind::ignored, 3, {}};
    }
    if (plain && parameters.empty()) {
      scanCode = plainFinalScanCode(final, ss3);
    } else if (plain && !ss3 && final == '~' && parameters.size() <= 2 &&
               std::all_of(parameters.begin(), parameters.end(),
                           [](char c) { return c >= '0' && c <= '9'; })) {
      int number = 0;
      for (char c : parameters) number = number * 10 + (c - '0');
      if (number < 25) scanCode = tildeScanCodes[number];
    }
    if (scanCode == 0) return {Kind::ignored, i + 1, {}};
    return {Kind::key, i + 1, extended(scanCode)};
  }
  if (isLetter(second)) return {Kind::key, 2, extended(letterScanCode(second))};
  if (second >= '1' && second <= '9') return {Kind::key, 2, extended(120 + second - '1')};
  if (second == '0') return {Kind::key, 2, extended(129)};
  // Escape typed before a control key (or a second Escape): two keys.
  if (inByteRange(second, 0, 0x1F) || second == 0x7F) return escapeKey;
  if (utf8_ && inByteRange(second, 0x80, 0xFF)) {
    // Alt with a non-ASCII character has no PC key: the whole character goes.
    const Step character = decodeUtf8(bytes.substr(1), timedOut);
    if (character.kind == Kind::needMore) return needMore;
    return {Kind::ignored, 1 + character.length, {}};
  }
  return {Kind::ignored, 2, {}};  // Alt with punctuation: no key of this keyboard
}

KeyDecoder::Step KeyDecoder::decodeFront(std::int64_t now) const {
  const std::string_view bytes = std::string_view(queue_).substr(head_);
  const bool timedOut = ended_ || now - lastFeed_ >= escapeWaitMilliseconds;
  const char first = bytes[0];
  if (first == escape) return decodeEscape(bytes, timedOut);
  if (first == '\n' || first == '\r') return {Kind::key, 1, ByteString(1, '\r')};
  if (first == 0x7F) return {Kind::key, 1, ByteString(1, '\b')};
  if (utf8_ && inByteRange(first, 0x80, 0xFF)) return decodeUtf8(bytes, timedOut);
  return {Kind::key, 1, ByteString(1, first)};
}

ByteString KeyDecoder::next(std::int64_t nowMilliseconds) {
  while (!empty()) {
    Step step = decodeFront(nowMilliseconds);
    if (step.kind == Kind::needMore) break;
    head_ += step.length;
    if (step.kind == Kind::key) return step.key;
  }
  if (empty()) {
    queue_.clear();
    head_ = 0;
  }
  return {};
}

bool KeyDecoder::ready(std::int64_t nowMilliseconds) const {
  return !empty() && decodeFront(nowMilliseconds).kind != Kind::needMore;
}

}  // namespace bbstime
