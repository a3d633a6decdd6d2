#include "runtime/service_status.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace bbstime {

namespace {

/// A whole decimal number of digits only, or nullopt (empty, a sign, a blank, an
/// overflow of 64 bits).
std::optional<std::uint64_t> decimalNumber(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  std::uint64_t value = 0;
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  for (const char* digit = text; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9') return std::nullopt;
    const auto next = static_cast<std::uint64_t>(*digit - '0');
    if (value > (most - next) / 10) return std::nullopt;
    value = value * 10 + next;
  }
  return value;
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
  return std::chrono::microseconds(static_cast<std::chrono::microseconds::rep>(*micros));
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
