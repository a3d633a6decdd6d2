/// QuitKeys tells, key by key, when the clock loop must end as on Alt-X: Alt-X itself,
/// or an Escape key followed by x or X with no other key between, however long apart
/// (a person types ESC, then x; the decoder alone would have given up on the pair).
#pragma once

#include "runtime/byte_string.h"

namespace bbstime {

class QuitKeys {
 public:
  /// Takes the key of one poll (empty: none came, which breaks no pair); true when it
  /// ends the program.
  bool ends(const ByteString& key);

 private:
  bool afterEscape_ = false;
};

}  // namespace bbstime
