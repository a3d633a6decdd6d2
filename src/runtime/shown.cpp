/*
 * Builds the printable copy in one pass, byte by byte.
 */
#include "runtime/shown.h"

namespace bbstime {

ByteString shown(const ByteString& text) {
  constexpr char hexDigits[] = "0123456789ABCDEF";
  ByteString out;
  out.reserve(text.size());
  for (const char c : text) {
    // Unsigned, so a byte above 127 cannot turn negative and index outside hexDigits.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte <= 126) {
      out += c;
    } else {
      out += "\\x";
      // High half first: byte 27 gives 1, then 11, so \x1B.
      out += hexDigits[byte >> 4];
      out += hexDigits[byte & 15];
    }
  }
  return out;
}

}  // namespace bbstime
