#include "runtime/service_status.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "runtime/whole_number.h"

namespace bbstime {

namespace {

/// A whole decimal number, or nullopt (none, empty, a sign, a blank, an overflow).
std::optional<std::uint64_t> decimalNumber(const char* text) {
  if (text == nullptr) return std::nullopt;
  return wholeNumber(text);
}

}  // namespace

std::optional<std::chrono::nanoseconds> watchdogBoundedTimeout(
    std::optional<std::chrono::nanoseconds> timeout,
    std::optional<std::chrono::nanoseconds> watchdogInterval) {
  if (!watchdogInterval) return timeout;
  // At least one nanosecond: a zero timeout would make the wait a busy loop.
  const std::chrono::nanoseconds half =
      std::max(*watchdogInterval / 2, std::chrono::nanoseconds(1));
  return timeout && *timeout < half ? *timeout : half;
}

std::optional<std::chrono::nanoseconds> parseWatchdogInterval(const char* usec, const char* pid,
                                                              long ownPid) {
  const std::optional<std::uint64_t> micros = decimalNumber(usec);
  // All ones is the manager's "infinity": no watchdog.
  if (!micros || *micros == 0 || *micros == std::numeric_limits<std::uint64_t>::max()) {
    return std::nullopt;
  }
  if (pid != nullptr) {
    const std::optional<std::uint64_t> owner = decimalNumber(pid);
    if (!owner || ownPid < 0 || *owner != static_cast<std::uint64_t>(ownPid)) return std::nullopt;
  }
  // Beyond what nanoseconds hold the interval is as good as none.
  constexpr std::uint64_t mostMicros =
      static_cast<std::uint64_t>(std::numeric_limits<std::chrono::nanoseconds::rep>::max()) / 1000;
  if (*micros > mostMicros) return std::nullopt;
  // A floor, or a watchdog of a microsecond makes the clock loop a busy one.
  constexpr std::uint64_t fewestMicros = 500'000;
  return std::chrono::microseconds(
      static_cast<std::chrono::microseconds::rep>(std::max(*micros, fewestMicros)));
}

ByteString singleLine(std::string_view line) {
  ByteString text;
  text.reserve(line.size());
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r') {
      text.push_back(' ');
    } else {
      // The manager takes only valid UTF-8; printable ASCII is always that.
      text.push_back(byte >= 32 && byte < 127 ? c : '?');
    }
  }
  return text;
}

}  // namespace bbstime
