/// ByteString: every text and every file content of the program. Any 8-bit value,
/// zero included; equal only when length and bytes agree. Never pass one through a
/// locale-dependent call.
#pragma once

#include <cstddef>
#include <string>

namespace bbstime {

using ByteString = std::string;

/// No text the program makes may be longer; making a longer one raises ErrorCode 15.
inline constexpr std::size_t maxTextLength = 32750;

}  // namespace bbstime
