/// Keystrokes by name. A keystroke is one byte (an ordinary key) or the byte 0 followed
/// by the PC scan code of an extended key; these are the codes the key decoder gives
/// and the keys the program compares, defined here once, and QuitKeys, which tells when
/// they end the program.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"

namespace bbstime {

/// PC scan codes of the extended keys a terminal can send. The Alt letters follow the
/// keyboard rows (Q W E R T Y U I O P from 16, A S D F G H J K L from 30, Z X C V B N M
/// from 44) and Alt-1 to Alt-9 run from 120, so only the first of each run is named,
/// with the ones the program or the decoder picks out alone.
enum class ScanCode : std::uint8_t {
  altQ = 16,
  altO = 24,
  altA = 30,
  altZ = 44,
  altX = 45,
  f1 = 59,
  f2 = 60,
  f3 = 61,
  f4 = 62,
  f5 = 63,
  f6 = 64,
  f7 = 65,
  f8 = 66,
  f9 = 67,
  f10 = 68,
  home = 71,
  up = 72,
  pageUp = 73,
  left = 75,
  right = 77,
  end = 79,
  down = 80,
  pageDown = 81,
  insert = 82,
  del = 83,
  alt1 = 120,
  alt0 = 129,
  f11 = 133,
  f12 = 134,
};

/// The code `offset` places after `first` in one of the runs above.
constexpr ScanCode scanCodeAfter(ScanCode first, int offset) {
  return static_cast<ScanCode>(static_cast<int>(first) + offset);
}

/// The keystroke of an extended key.
inline ByteString extendedKey(ScanCode code) {
  return ByteString{'\0', static_cast<char>(code)};
}

/// Ordinary keys the decoder makes of other bytes (LF, DEL) or holds back (ESC).
namespace keyByte {
inline constexpr char backspace = 8;
inline constexpr char enter = 13;
inline constexpr char escape = 27;
}  // namespace keyByte

/// The key that ends the program from the status screen.
inline ByteString quitKey() {
  return extendedKey(ScanCode::altX);
}

/// Tells, key by key, when the clock loop must end as on Alt-X: Alt-X itself, or an
/// Escape key followed by x or X with no other key between, however long apart (a person
/// types ESC, then x; the decoder alone would have given up on the pair).
class QuitKeys {
 public:
  /// Takes the key of one poll (empty: none came, which breaks no pair); true when it
  /// ends the program.
  bool ends(const ByteString& key);

 private:
  bool afterEscape_ = false;
};

}  // namespace bbstime
