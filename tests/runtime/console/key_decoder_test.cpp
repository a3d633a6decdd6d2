#include "runtime/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bbstime {
namespace {

ByteString ext(int scanCode) {
  return ByteString{'\0', static_cast<char>(scanCode)};
}
ByteString key(int byte) {
  return ByteString(1, static_cast<char>(byte));
}

// Everything the decoder gives for `input` fed at once: the keys at the time of the
// feed, then those decided once the escape wait is over.
std::vector<ByteString> decodeAll(const std::string& input, bool utf8 = true) {
  KeyDecoder decoder(utf8);
  decoder.feed(input, 1000);
  std::vector<ByteString> keys;
  for (std::int64_t now : {1000, 2000}) {
    for (ByteString k = decoder.next(now); !k.empty(); k = decoder.next(now)) keys.push_back(k);
  }
  EXPECT_TRUE(decoder.empty()) << input;
  return keys;
}

TEST(KeyDecoder, DecodesTheKeyTable) {
  struct Case {
    std::string input;
    std::vector<ByteString> keys;
  };
  const Case cases[] = {
      {"a", {key('a')}},
      {"ab", {key('a'), key('b')}},
      {"\x1bx", {ext(45)}},
      {"\x1bX", {ext(45)}},
      {"\x1by", {ext(21)}},
      {"\x1bq", {ext(16)}},
      {"\x1bm", {ext(50)}},
      {"\x1b"
       "1",
       {ext(120)}},
      {"\x1b"
       "9",
       {ext(128)}},
      {"\x1b"
       "0",
       {ext(129)}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), ext(61), ext(62)}},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {ext(59), ext(60), ext(61), ext(62)}},
      {"\x1b[[A\x1b[[E", {ext(59), ext(63)}},
      {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~", {ext(63), ext(64), ext(65), ext(66)}},
      {"\x1b[20~\x1b[21~\x1b[23~\x1b[24~", {ext(67), ext(68), ext(133), ext(134)}},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {ext(72), ext(80), ext(77), ext(75)}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {ext(72), ext(80), ext(77), ext(75)}},
      {"\x1b[H\x1b[1~\x1b[7~\x1bOH", {ext(71), ext(71), ext(71), ext(71)}},
      {"\x1b[F\x1b[4~\x1b[8~\x1bOF", {ext(79), ext(79), ext(79), ext(79)}},
      {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {ext(73), ext(81), ext(82), ext(83)}},
      // Modified and unknown sequences are dropped, the keys around them stay.
      {"a\x1b[1;5A\x1b[99~\x1b[200~\x1b[?1;2c\x1bOxb", {key('a'), key('b')}},
      {"\x1b[" + std::string(40, '1') + "~z", {key('z')}},
      {"\x1b[" + std::string(40, '1'), {}},  // an endless sequence holds nothing
      {"\x1b!", {}},
      {"\n\r", {key(13), key(13)}},
      {"\x7f\x08\x03\t", {key(8), key(8), key(3), key(9)}},
      {std::string("\0", 1), {key(0)}},
      {"\xc3\xa9\xe2\x96\x91", {key(130), key(176)}},
      {"\xe2\x82\xac\xf0\x9f\x98\x80", {key('?'), key('?')}},
      {"\xff\xc3(\xed\xa0\x80", {key(0xff), key(0xc3), key('('), key(0xed), key(0xa0), key(0x80)}},
      {"\x1b\xc3\xa9z", {key('z')}},
      // Held sequences decided by the wait.
      {"\x1b", {key(27)}},
      {"\x1b\x1b", {key(27), key(27)}},
      {"\x1b\r", {key(27), key(13)}},
      {"\x1bO", {ext(24)}},
      {"\x1b[", {key(27), key('[')}},
      {"\xc3", {key(0xc3)}},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeAll(c.input), c.keys) << c.input;
}

TEST(KeyDecoder, OtherLocalesTakeHighBytesAsThemselves) {
  EXPECT_EQ(decodeAll("\xc3\xa9", false), (std::vector<ByteString>{key(0xc3), key(0xa9)}));
  EXPECT_EQ(decodeAll("\x1bx\xe9", false), (std::vector<ByteString>{ext(45), key(0xe9)}));
}

TEST(KeyDecoder, TakesXtermsEightBitAltXInBothFormsInEveryLocale) {
  for (const bool utf8 : {true, false}) {
    EXPECT_EQ(decodeAll("\xf8", utf8), (std::vector<ByteString>{ext(45)})) << utf8;
    EXPECT_EQ(decodeAll("\xc3\xb8", utf8), (std::vector<ByteString>{ext(45)})) << utf8;
    EXPECT_EQ(decodeAll("a\xf8\xc3\xb8", utf8),
              (std::vector<ByteString>{key('a'), ext(45), ext(45)}))
        << utf8;
    // The two bytes of U+00F8 in two reads: the first is held for the second.
    KeyDecoder decoder(utf8);
    decoder.feed("\xc3", 100);
    EXPECT_EQ(decoder.next(110), "") << utf8;
    decoder.feed("\xb8", 120);
    EXPECT_EQ(decoder.next(120), ext(45)) << utf8;
  }
  // Another byte after 0xC3 leaves both what they were.
  EXPECT_EQ(decodeAll("\xc3\xa9x", false),
            (std::vector<ByteString>{key(0xc3), key(0xa9), key('x')}));
  EXPECT_EQ(decodeAll("\xc3", false), (std::vector<ByteString>{key(0xc3)}));
}

TEST(KeyDecoder, LoneEscapeIsDecidedOnlyAfterTheWait) {
  KeyDecoder decoder;
  decoder.feed("\x1b", 100);
  EXPECT_EQ(decoder.next(100), "");
  EXPECT_FALSE(decoder.ready(124));
  EXPECT_EQ(decoder.next(124), "");
  EXPECT_EQ(decoder.decisionTime(), 125);
  EXPECT_TRUE(decoder.ready(125));
  EXPECT_EQ(decoder.next(125), key(27));
  EXPECT_TRUE(decoder.empty());

  // The follower of an ESC arriving in a later read still makes one Alt key.
  decoder.feed("\x1b", 200);
  EXPECT_EQ(decoder.next(210), "");
  decoder.feed("x", 240);
  EXPECT_EQ(decoder.next(240), ext(45));

  // So does a split sequence; at the end of input a held ESC is the Escape key.
  decoder.feed("\x1b[", 300);
  EXPECT_EQ(decoder.next(301), "");
  decoder.feed("A\x1b", 400);
  EXPECT_EQ(decoder.next(400), ext(72));
  EXPECT_EQ(decoder.next(401), "");
  decoder.endOfInput();
  EXPECT_EQ(decoder.next(401), key(27));
}

TEST(KeyDecoder, ASequenceTooLongForAnyKeyIsDroppedWholeHoweverReadsCutIt) {
  KeyDecoder decoder;
  decoder.feed("\x1b[" + std::string(40, '1'), 100);
  EXPECT_EQ(decoder.next(100), "");
  EXPECT_TRUE(decoder.empty());  // nothing held while the rest is awaited
  decoder.feed("11;2~z", 110);
  EXPECT_EQ(decoder.next(110), key('z'));
  EXPECT_TRUE(decoder.empty());
}

}  // namespace
}  // namespace bbstime
