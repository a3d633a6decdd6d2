/*
 * Matches polled keys against the quit keys, remembering a lone Escape between calls.
 */
#include "runtime/console/keys.h"

namespace bbstime {

bool QuitKeys::ends(const ByteString& key) {
  // Returning before the flag changes keeps a pending Escape.
  if (key.empty()) return false;
  if (key == quitKey()) return true;
  const bool quitLetter = key == "x" || key == "X";
  if (afterEscape_ && quitLetter) return true;
  afterEscape_ = key.size() == 1 && key[0] == keyByte::escape;
  return false;
}

}  // namespace bbstime
