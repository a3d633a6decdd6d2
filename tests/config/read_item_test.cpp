/*
 * Checks how readItem splits a file into items and when it raises, how atEndOfFile judges what is
 * left, and which bytes upperCase changes. The file tests write their bytes to ITEMS.TXT in a
 * scratch directory and open it under number 1. allItems serves the splitting tests by reading
 * until the raise that marks the end; the others open the file themselves to look at a single read
 * or state.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/time_ini.h"
#include "support/raised.h"
#include "support/scratch_files.h"

namespace bbstime {
namespace {

using namespace std::string_literals;
using testing::raisedCode;
using testing::ScratchFiles;

constexpr FileNumber number = 1;

/// Every item of `content`, read until readItem raises; checks that the raise is 62 and
/// that it repeats.
std::vector<ByteString> allItems(const ByteString& content) {
  ScratchFiles env;
  env.dir.write("ITEMS.TXT", content);
  env.files.openFile("ITEMS.TXT", FileMode::Input, number, 128);
  std::vector<ByteString> items;
  for (;;) {
    // push_back runs only once readItem has returned, so the read that raises adds nothing to the
    // list.
    ErrorCode code = raisedCode([&] { items.push_back(readItem(env.files, number)); });
    if (code == 0) {
      // Leaving here skips the two checks below, but a list this long then fails the caller's
      // comparison.
      if (items.size() > 50) break;  // a reader that never ends
      continue;
    }
    EXPECT_EQ(code, error::noItemLeft);
    EXPECT_EQ(raisedCode([&] { readItem(env.files, number); }), error::noItemLeft);
    break;
  }
  env.files.closeFile(number);
  return items;
}

// `items` is the whole expected list. An empty list means that the first read raises, which
// differs from a list holding one empty item.
struct ItemCase {
  const char* label;
  ByteString content;
  std::vector<ByteString> items;
};

// Outside quotes a comma, CR or CR LF ends an item, tabs and lone LFs vanish, leading blanks go,
// trailing ones stay, and byte 26 ends the text. A separator as the last byte opens no further
// item, so "A," gives only A, yet a lone comma gives one empty item. After a closing quote one
// separator at most is taken: "A",,B with A quoted gives A, an empty item and B.
TEST(ReadItem, SplitsTheFileIntoItems) {
  // 600 bytes run across several of the 128-byte records asked for at the open. 256 bytes fill one
  // gathering buffer exactly, the length at which an error of one would lose or repeat a byte.
  const std::string long600(600, 'x');
  const std::string exact256(256, 'q');
  const std::vector<ItemCase> cases = {
      {"commas", "A,B,C", {"A", "B", "C"}},
      {"CR LF line ends", "A\r\nB\r\n", {"A", "B"}},
      {"CR alone is a line end", "A\rB", {"A", "B"}},
      {"LF alone runs lines together", "WELCOME.SCR\nNEWS.ANS\n", {"WELCOME.SCRNEWS.ANS"}},
      {"a second LF after CR LF is dropped", "A\r\n\nB", {"A", "B"}},
      {"tab dropped", "WEL\tCOME.SCR\r\n", {"WELCOME.SCR"}},
      {"blanks after a leading tab stay", "\t  A\r\n", {"  A"}},
      {"blanks after a leading LF stay", "\n  A", {"  A"}},
      {"leading blanks dropped, trailing kept", "   A B  ,  C", {"A B  ", "C"}},
      {"only blanks", "   ", {}},
      {"empty file", "", {}},
      {"empty line", "A\r\n\r\nB", {"A", "", "B"}},
      {"two commas", "A,,B", {"A", "", "B"}},
      {"comma as the last byte", "A,", {"A"}},
      {"a lone comma", ",", {""}},
      {"two quotes", "\"\"\r\nB", {"", "B"}},
      {"quoted commas and line ends", "\"A,B\r\nC\tD\"\r\nE", {"A,B\r\nC\tD", "E"}},
      {"blanks around quotes", "  \" A,B\"  \r\nX", {" A,B", "X"}},
      {"quote AB quote CD", "\"AB\"CD", {"AB", "CD"}},
      {"after a quote: blanks, tabs, LFs, one comma", "\"A\" \t\n ,B", {"A", "B"}},
      {"after a quote only one comma is taken", "\"A\",,B", {"A", "", "B"}},
      {"after a quote: CR alone", "\"A\"\rB", {"A", "B"}},
      {"after a quote: CR LF then an empty line", "\"A\"\r\n\r\nB", {"A", "", "B"}},
      {"end of file inside quotes", "\"AB\r\nC", {"AB\r\nC"}},
      {"26 inside quotes belongs",
       "\"A\x1a"
       "B\",C",
       {"A\x1a"
        "B",
        "C"}},
      {"26 ends the text",
       "A\x1a"
       "B,C",
       {"A"}},
      {"26 after a line end",
       "A\r\n\x1a"
       "B",
       {"A"}},
      {"26 after a closing quote",
       "\"A\"\x1a"
       "B",
       {"A"}},
      {"26 first",
       "\x1a"
       "A",
       {}},
      {"quotes inside an unquoted item", "A\"B\" ,C", {"A\"B\" ", "C"}},
      {"zero and high bytes", "A\0B\x84\xff"s, {"A\0B\x84\xff"s}},
      {"long item across buffer and record", long600 + ",Y", {long600, "Y"}},
      {"exactly one gathering buffer",
       exact256 + "\r\n" + exact256 + "r",
       {exact256, exact256 + "r"}},
      {"long quoted item", "\"" + long600 + "\"", {long600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(allItems(c.content), c.items);
  }
}

// The limit applies to the bytes kept in the item, not to those read from the file.
TEST(ReadItem, LongestItemReadsAndOneMoreByteRaises15) {
  const std::string longest(maxTextLength, 'L');
  // The item B after it shows that a read of the greatest length also leaves the reader at the
  // right place.
  EXPECT_EQ(allItems(longest + ",B"), (std::vector<ByteString>{longest, "B"}));
  const struct {
    ByteString content;
    ErrorCode code;
  } cases[] = {
      {longest + "L", error::textTooLong},
      {"\"" + longest + "L\"", error::textTooLong},
      {longest + "  ", error::textTooLong},  // trailing blanks are part of the item
      {longest + "\t\n", 0},                 // dropped bytes do not count
  };
  for (const auto& c : cases) {
    ScratchFiles env;
    env.dir.write("ITEMS.TXT", c.content);
    env.files.openFile("ITEMS.TXT", FileMode::Input, number, 128);
    // raisedCode gives 0 when nothing was raised, which is what the last case expects.
    EXPECT_EQ(raisedCode([&] { readItem(env.files, number); }), c.code);
  }
}

TEST(ReadItem, RaisesAtTheCallersPlace) {
  ScratchFiles env;
  // Blanks alone hold no item, so the first read raises.
  env.dir.write("ITEMS.TXT", "   ");
  env.files.openFile("ITEMS.TXT", FileMode::Input, number, 128);
  // The readItem call stands two lines below this one; a line added or removed between them breaks
  // the expected location.
  const auto line = SourceLocation::current().line() + 2;
  try {
    readItem(env.files, number);
    FAIL();
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.code(), error::noItemLeft);
    EXPECT_EQ(e.location(), line);
  }
}

TEST(ReadItem, NeedsAnInputFile) {
  ScratchFiles env;
  env.dir.write("ITEMS.TXT", "A");
  EXPECT_EQ(raisedCode([&] { readItem(env.files, number); }), error::numberNotOpen);
  EXPECT_EQ(raisedCode([&] { atEndOfFile(env.files, number); }), error::numberNotOpen);
  // Same file and number, but now open in another mode, so the code changes from numberNotOpen to
  // wrongFileMode.
  env.files.openFile("ITEMS.TXT", FileMode::Binary, number, 128);
  EXPECT_EQ(raisedCode([&] { readItem(env.files, number); }), error::wrongFileMode);
}

// `itemsFirst` items are read before the question is asked, which puts the reader just past an
// item and its separator.
struct EndCase {
  const char* label;
  ByteString content;
  int itemsFirst;
  bool atEnd;
};

// Reading an item takes its line end along, so "A\r\n" is at its end after one read, while
// "A\r\n\r\n" still holds an empty item. A blank counts as something left even though readItem
// finds no item in it and raises.
TEST(AtEndOfFile, TellsWhetherAnythingIsLeftAndTakesNothing) {
  const std::vector<EndCase> cases = {
      {"empty file", "", 0, true},
      {"26 first",
       "\x1a"
       "A",
       0, true},
      {"a blank", " ", 0, false},
      {"a line end as the last data", "A\r\n", 1, true},
      {"an empty line after", "A\r\n\r\n", 1, false},
      {"trailing blanks after", "A\r\n  ", 1, false},
      {"LF alone at the end", "A\n", 1, true},
      {"after a comma", "A,", 1, true},
      {"26 after the item", "A\x1a", 1, true},
      {"after a quote and its line end", "\"A\" \r\n", 1, true},
      {"more to come", "A,BC", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchFiles env;
    env.dir.write("ITEMS.TXT", c.content);
    env.files.openFile("ITEMS.TXT", FileMode::Input, number, 128);
    for (int i = 0; i < c.itemsFirst; ++i) readItem(env.files, number);
    EXPECT_EQ(atEndOfFile(env.files, number), c.atEnd);
    // Asked again because the first answer must not have moved the reader.
    EXPECT_EQ(atEndOfFile(env.files, number), c.atEnd);
  }
  ScratchFiles env;
  env.dir.write("ITEMS.TXT", "A,BC");
  env.files.openFile("ITEMS.TXT", FileMode::Input, number, 128);
  readItem(env.files, number);
  EXPECT_FALSE(atEndOfFile(env.files, number));
  // The item comes back whole, so the question before it did not take the B.
  EXPECT_EQ(readItem(env.files, number), "BC");
}

TEST(UpperCase, MapsAsciiAndTheCodePageLettersOnly) {
  // Starts with each byte mapped to itself, then the letters and pairs are changed. A byte not
  // named there must come back unchanged.
  std::vector<std::uint8_t> expected(256);
  for (int b = 0; b < 256; ++b) expected[b] = static_cast<std::uint8_t>(b);
  for (int b = 'a'; b <= 'z'; ++b) expected[b] = static_cast<std::uint8_t>(b - 32);
  // Each pair is from and to: 132 must become 142, while 142 stays as it is.
  const int pairs[][2] = {{132, 142}, {148, 153}, {129, 154}, {130, 144},
                          {164, 165}, {134, 143}, {135, 128}};
  for (const auto& p : pairs) expected[p[0]] = static_cast<std::uint8_t>(p[1]);

  ByteString all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const ByteString upper = upperCase(all);
  // Stops the test on a wrong size, since the loop below indexes all 256 bytes of the result.
  ASSERT_EQ(upper.size(), all.size());
  for (int b = 0; b < 256; ++b) {
    // Compared as unsigned, because char may be signed and byte 132 would then read as -124.
    EXPECT_EQ(static_cast<std::uint8_t>(upper[b]), expected[b]) << "byte " << b;
  }
  EXPECT_EQ(upperCase(""), "");
}

}  // namespace
}  // namespace bbstime
