#include "runtime/console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/console/keys.h"

namespace bbstime {
namespace {

const ByteString none;
const ByteString escape(1, keyByte::escape);

// Whether the last key of `keys`, given one per poll, ends the program, and that no
// earlier one did.
bool lastEnds(const std::vector<ByteString>& keys) {
  QuitKeys quit;
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    if (quit.ends(keys[i])) return false;
  }
  return quit.ends(keys.back());
}

TEST(QuitKeys, TakesAltXAndEscapeThenXAtAnyPace) {
  struct Case {
    std::vector<ByteString> keys;
    bool ends;
  };
  const Case cases[] = {
      {{quitKey()}, true},
      {{escape, "x"}, true},
      {{escape, "X"}, true},
      // Polls that found no key between the two, as when a person types slowly.
      {{escape, none, none, none, "x"}, true},
      {{escape, escape, "x"}, true},
      {{"a", quitKey()}, true},
      {{"x"}, false},
      {{escape}, false},
      {{escape, "a", "x"}, false},
      {{escape, extendedKey(ScanCode::up), "x"}, false},
      {{escape, "y"}, false},
      {{extendedKey(ScanCode::altZ)}, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& k : c.keys) shown += (k.empty() ? "-" : k == escape ? "ESC" : k) + " ";
    EXPECT_EQ(lastEnds(c.keys), c.ends) << shown;
  }
}

}  // namespace
}  // namespace bbstime
