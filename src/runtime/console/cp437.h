/// The code page 437 glyph table, both ways: what each grid byte looks like as a
/// Unicode character (bytes 0 and 255 look blank, no byte is a control), and which
/// byte a typed Unicode character stands for.
#pragma once

#include <cstdint>
#include <string_view>

namespace bbstime {

/// The UTF-8 bytes of the glyph of `byte` (1 to 3 bytes; the view stays valid).
std::string_view cp437Utf8(std::uint8_t byte);

/// The byte whose glyph is `codePoint`, or '?' (63) when code page 437 has none.
/// ASCII maps to itself; U+00A0 (no-break space) to 255.
std::uint8_t unicodeToCp437(char32_t codePoint);

}  // namespace bbstime
