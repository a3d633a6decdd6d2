/*
 * Holds the reference replacement function to hand-written results, since the stamping tests take
 * its output as the truth. A table covers matching, and three further tests cover the limit on the
 * result's length, from exactly at it to just over it.
 */
#include "support/stamp_reference.h"

#include <gtest/gtest.h>

#include "runtime/errors.h"

// The reference that the stamping write path is compared with must itself be right.
namespace bbstime::testing {
namespace {

struct ReplaceCase {
  ByteString text;
  ByteString search;
  ByteString replacement;
  ByteString expected;
};

// gtest finds this by argument lookup and names a failing case with it instead of dumping the
// bytes of the struct.
void PrintTo(const ReplaceCase& c, std::ostream* out) {
  *out << '"' << c.text << "\" / \"" << c.search << "\" / \"" << c.replacement << '"';
}

class ReplaceAllTable : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAllTable, GivesTheExpectedText) {
  const ReplaceCase& c = GetParam();
  // The copy taken beforehand shows that the replacement leaves its input as it was.
  const ByteString original = c.text;
  EXPECT_EQ(replaceAll(c.text, c.search, c.replacement), c.expected);
  EXPECT_EQ(c.text, original);
}

// Matches are taken from the left and the scan goes on behind each one: in `aaa`, `aa` is found at
// 0 and a single `a` is left, giving `ba`. An empty search text matches nowhere. Texts with zero
// bytes carry an explicit length, or they would end at the first one.
INSTANTIATE_TEST_SUITE_P(
    Examples, ReplaceAllTable,
    ::testing::Values(ReplaceCase{"Time: 00:00 XX", placeholderText, "02:35 PM", "Time: 02:35 PM"},
                      ReplaceCase{"00:00 XX00:00 XX", placeholderText, "14:35   ",
                                  "14:35   14:35   "},
                      ReplaceCase{"000:00 XX", placeholderText, "02:35 PM", "002:35 PM"},
                      ReplaceCase{"00:00 xx", placeholderText, "02:35 PM", "00:00 xx"},
                      ReplaceCase{"00:00_XX", placeholderText, "02:35 PM", "00:00_XX"},
                      ReplaceCase{"aaa", "aa", "b", "ba"}, ReplaceCase{" 2", " ", "", "2"},
                      ReplaceCase{"abc", "", "x", "abc"},
                      // An inserted replacement is never searched again.
                      ReplaceCase{"xax", "a", "aa", "xaax"},
                      ReplaceCase{"aa", "a", "a-a", "a-aa-a"}, ReplaceCase{"ab", "abc", "x", "ab"},
                      ReplaceCase{"", "a", "x", ""}, ReplaceCase{"abc", "abc", "", ""},
                      ReplaceCase{"no match here", "zz", "y", "no match here"},
                      ReplaceCase{ByteString("\0\xff\0\xff", 4), ByteString("\xff", 1),
                                  ByteString("\0", 1), ByteString(4, '\0')},
                      ReplaceCase{ByteString("a\0b", 3), ByteString("\0", 1), "--", "a--b"}));

TEST(ReplaceAll, ResultOfExactlyTheLimitIsMade) {
  // Each `a` doubles, so half the limit gives the limit itself; this needs an even
  // `maxTextLength`.
  const ByteString text(maxTextLength / 2, 'a');
  const ByteString result = replaceAll(text, "a", "aa");
  EXPECT_EQ(result.size(), maxTextLength);
  EXPECT_EQ(result, ByteString(maxTextLength, 'a'));
}

TEST(ReplaceAll, ResultOverTheLimitRaises15) {
  // One byte more than half gives a result two bytes over the limit.
  const ByteString text(maxTextLength / 2 + 1, 'a');
  try {
    replaceAll(text, "a", "aa");
    FAIL() << "no error raised";
  } catch (const RaisedError& raised) {
    EXPECT_EQ(raised.code(), error::textTooLong);
  }
}

TEST(ReplaceAll, ShrinkingLongTextIsNotLimited) {
  // Only the result's length counts, not the input's plus the replacements.
  const ByteString text(maxTextLength, 'b');
  // The input is already at the limit and every pair of `b` shrinks to one `c`, so the result is
  // half as long.
  EXPECT_EQ(replaceAll(text, "bb", "c"), ByteString(maxTextLength / 2, 'c'));
}

}  // namespace
}  // namespace bbstime::testing
