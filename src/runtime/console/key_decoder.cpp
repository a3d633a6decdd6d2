#include "runtime/console/key_decoder.h"

#include <algorithm>
#include <optional>

#include "runtime/console/cp437.h"
#include "runtime/console/keys.h"

namespace bbstime {

namespace {

// Parameters longer than this are no key any terminal sends; dropping them keeps a
// hostile input from holding the queue for ever.
constexpr std::size_t maxSequenceLength = 32;

// xterm's default Alt-X sets the high bit of x instead of sending ESC x: the byte 0xF8,
// or the character U+00F8 when it encodes its input as UTF-8. Both are Alt-X in every
// locale, since xterm's need not be ours; the byte alone is no UTF-8.
constexpr std::string_view eightBitAltX = "\xF8";
constexpr std::string_view eightBitAltXInUtf8 = "\xC3\xB8";

bool inByteRange(char c, int low, int high) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= low && byte <= high;
}

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Alt with a letter of either case: the letter's scan code, found by keyboard row.
ScanCode altLetter(char letter) {
  struct Row {
    std::string_view letters;
    ScanCode first;
  };
  static constexpr Row rows[] = {
      {"QWERTYUIOP", ScanCode::altQ}, {"ASDFGHJKL", ScanCode::altA}, {"ZXCVBNM", ScanCode::altZ}};
  const char upper = static_cast<char>(letter & ~0x20);
  for (const Row& row : rows) {
    const std::size_t at = row.letters.find(upper);
    if (at != std::string_view::npos) return scanCodeAfter(row.first, static_cast<int>(at));
  }
  return ScanCode::altA;  // not reached: every letter is on a row
}

// Alt with a digit: Alt-1 to Alt-9, then Alt-0.
ScanCode altDigit(char digit) {
  return digit == '0' ? ScanCode::alt0 : scanCodeAfter(ScanCode::alt1, digit - '1');
}

template <class Byte>
struct KeyOf {
  Byte sent;
  ScanCode key;
};

// "CSI number ~".
constexpr KeyOf<int> tildeKeys[] = {
    {1, ScanCode::home},   {7, ScanCode::home},     {4, ScanCode::end},    {8, ScanCode::end},
    {5, ScanCode::pageUp}, {6, ScanCode::pageDown}, {2, ScanCode::insert}, {3, ScanCode::del},
    {11, ScanCode::f1},    {12, ScanCode::f2},      {13, ScanCode::f3},    {14, ScanCode::f4},
    {15, ScanCode::f5},    {17, ScanCode::f6},      {18, ScanCode::f7},    {19, ScanCode::f8},
    {20, ScanCode::f9},    {21, ScanCode::f10},     {23, ScanCode::f11},   {24, ScanCode::f12},
};

// A final byte with no parameters, "CSI A" and "ESC O A" alike.
constexpr KeyOf<char> plainFinalKeys[] = {
    {'A', ScanCode::up},   {'B', ScanCode::down}, {'C', ScanCode::right},
    {'D', ScanCode::left}, {'H', ScanCode::home}, {'F', ScanCode::end},
};

// SS3's own: "ESC O P" to "ESC O S".
constexpr KeyOf<char> ss3FinalKeys[] = {
    {'P', ScanCode::f1},
    {'Q', ScanCode::f2},
    {'R', ScanCode::f3},
    {'S', ScanCode::f4},
};

// The Linux console's: "CSI [ A" to "CSI [ E".
constexpr KeyOf<char> linuxConsoleKeys[] = {
    {'A', ScanCode::f1}, {'B', ScanCode::f2}, {'C', ScanCode::f3},
    {'D', ScanCode::f4}, {'E', ScanCode::f5},
};

template <class Byte, std::size_t size>
std::optional<ScanCode> lookUp(const KeyOf<Byte> (&table)[size], Byte sent) {
  for (const auto& entry : table) {
    if (entry.sent == sent) return entry.key;
  }
  return std::nullopt;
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
    if (i >= bytes.size()) return timedOut ? itself : needMore();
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
  if (bytes.size() == 1) return timedOut ? escapeKey() : needMore();
  const char second = bytes[1];
  if (second == '[' || second == 'O') return decodeControlSequence(bytes, timedOut);
  return decodeAlt(bytes, timedOut);
}

KeyDecoder::Step KeyDecoder::decodeControlSequence(std::string_view bytes, bool timedOut) const {
  const bool ss3 = bytes[1] == 'O';
  // SS3 alone is also Alt-O, which is what it means once nothing follows.
  const Step unfinished = ss3 ? Step{Kind::key, 2, extendedKey(ScanCode::altO)} : escapeKey();
  std::size_t i = 2;
  while (i < bytes.size() && inByteRange(bytes[i], 0x30, 0x3F)) ++i;
  const std::size_t parametersEnd = i;
  while (i < bytes.size() && inByteRange(bytes[i], 0x20, 0x2F)) ++i;
  if (i == bytes.size()) {
    if (i - 2 > maxSequenceLength) {
      return {i > parametersEnd ? Kind::givenUpInIntermediates : Kind::givenUpInParameters, i, {}};
    }
    return timedOut ? unfinished : needMore();
  }
  if (!inByteRange(bytes[i], 0x40, 0x7E)) {
    return ss3 && i == 2 ? unfinished : Step{Kind::ignored, i, {}};
  }
  const char final = bytes[i];
  const std::string_view parameters = bytes.substr(2, parametersEnd - 2);
  const bool plain = parametersEnd == i;  // no intermediate bytes
  if (!ss3 && final == '[' && i == 2) {
    // The Linux console's F1-F5: CSI [ A to CSI [ E.
    if (bytes.size() == 3) return timedOut ? escapeKey() : needMore();
    if (const auto code = lookUp(linuxConsoleKeys, bytes[3])) {
      return {Kind::key, 4, extendedKey(*code)};
    }
    return {Kind::ignored, 3, {}};
  }
  std::optional<ScanCode> code;
  if (plain && parameters.empty()) {
    code = lookUp(plainFinalKeys, final);
    if (!code && ss3) code = lookUp(ss3FinalKeys, final);
  } else if (plain && !ss3 && final == '~' && parameters.size() <= 2 &&
             std::all_of(parameters.begin(), parameters.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
    int number = 0;
    for (char c : parameters) number = number * 10 + (c - '0');
    code = lookUp(tildeKeys, number);
  }
  if (!code) return {Kind::ignored, i + 1, {}};
  return {Kind::key, i + 1, extendedKey(*code)};
}

KeyDecoder::Step KeyDecoder::decodeAlt(std::string_view bytes, bool timedOut) const {
  const char second = bytes[1];
  if (isLetter(second)) return {Kind::key, 2, extendedKey(altLetter(second))};
  if (second >= '0' && second <= '9') return {Kind::key, 2, extendedKey(altDigit(second))};
  // Escape typed before a control key (or a second Escape): two keys.
  if (inByteRange(second, 0, 0x1F) || second == 0x7F) return escapeKey();
  if (utf8_ && inByteRange(second, 0x80, 0xFF)) {
    // Alt with a non-ASCII character has no PC key: the whole character goes.
    const Step character = decodeUtf8(bytes.substr(1), timedOut);
    if (character.kind == Kind::needMore) return needMore();
    return {Kind::ignored, 1 + character.length, {}};
  }
  return {Kind::ignored, 2, {}};  // Alt with punctuation: no key of this keyboard
}

KeyDecoder::Step KeyDecoder::decodeFront(std::int64_t now) const {
  const std::string_view bytes = std::string_view(queue_).substr(head_);
  const bool timedOut = ended_ || now - lastFeed_ >= escapeWaitMilliseconds;
  const char first = bytes[0];
  if (first == keyByte::escape) return decodeEscape(bytes, timedOut);
  if (first == '\n' || first == '\r') return {Kind::key, 1, ByteString(1, keyByte::enter)};
  if (first == 0x7F) return {Kind::key, 1, ByteString(1, keyByte::backspace)};
  for (const std::string_view altX : {eightBitAltX, eightBitAltXInUtf8}) {
    if (bytes.starts_with(altX)) return {Kind::key, altX.size(), extendedKey(ScanCode::altX)};
  }
  // U+00F8's first byte alone waits for its second, in every locale.
  if (bytes == eightBitAltXInUtf8.substr(0, 1) && !timedOut) return needMore();
  if (utf8_ && inByteRange(first, 0x80, 0xFF)) return decodeUtf8(bytes, timedOut);
  return {Kind::key, 1, ByteString(1, first)};
}

void KeyDecoder::dropRestOfGivenUpSequence() {
  // As a whole sequence is read: parameter bytes, then intermediate bytes, then the final.
  if (givenUp_ == Kind::givenUpInParameters) {
    while (!empty() && inByteRange(queue_[head_], 0x30, 0x3F)) ++head_;
    if (empty()) return;
    givenUp_ = Kind::givenUpInIntermediates;
  }
  while (!empty() && inByteRange(queue_[head_], 0x20, 0x2F)) ++head_;
  if (empty()) return;
  if (inByteRange(queue_[head_], 0x40, 0x7E)) ++head_;
  givenUp_ = Kind::key;
}

ByteString KeyDecoder::next(std::int64_t nowMilliseconds) {
  while (!empty()) {
    if (givenUp_ != Kind::key) {
      dropRestOfGivenUpSequence();
      continue;
    }
    Step step = decodeFront(nowMilliseconds);
    if (step.kind == Kind::needMore) break;
    head_ += step.length;
    if (step.kind == Kind::givenUpInParameters || step.kind == Kind::givenUpInIntermediates) {
      givenUp_ = step.kind;
    }
    if (step.kind == Kind::key) return step.key;
  }
  if (empty()) {
    queue_.clear();
    head_ = 0;
  }
  return {};
}

bool KeyDecoder::ready(std::int64_t nowMilliseconds) const {
  if (givenUp_ != Kind::key) return !empty();
  return !empty() && decodeFront(nowMilliseconds).kind != Kind::needMore;
}

}  // namespace bbstime
