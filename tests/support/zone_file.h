/// Zone files (TZif) made on the spot for tests of the host's time zone, so no test
/// depends on the zones a machine has installed.
#pragma once

#include <cstdint>
#include <string>

namespace bbstime::testing {

/// A zone file of one fixed offset east of UTC, no transitions, and a three-letter name.
inline std::string fixedZoneFile(int offsetSeconds, const char* name) {
  const auto putBigEndian = [](std::string& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes.push_back(static_cast<char>(value >> shift));
    }
  };
  std::string bytes = "TZif";
  bytes.append(16, '\0');  // version 1, reserved
  // Counts: UT/local flags, standard/wall flags, leap seconds, transitions, types, name bytes.
  for (const std::uint32_t count : {0u, 0u, 0u, 0u, 1u, 4u}) putBigEndian(bytes, count);
  putBigEndian(bytes, static_cast<std::uint32_t>(offsetSeconds));
  bytes.push_back('\0');  // not daylight time
  bytes.push_back('\0');  // the name's index
  bytes.append(name, 3);
  bytes.push_back('\0');
  return bytes;
}

}  // namespace bbstime::testing
