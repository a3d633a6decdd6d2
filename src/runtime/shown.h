/// shown: a text from a file or TIME.INI made safe to print on one line of a terminal or
/// a log. Bytes 32 to 126 stay as they are; every other byte (controls, DEL, and the
/// 8-bit bytes that some terminals take as controls) becomes \xNN in upper-case hex.
#pragma once

#include "runtime/byte_string.h"

namespace bbstime {

ByteString shown(const ByteString& text);

}  // namespace bbstime
