#include "runtime/service_status.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace bbstime {

namespace {

/// An unsigned whole number from text the system hands over: decimal digits only, no
/// sign, no blank, no overflow.
std::optional<std::uint64_t> wholeNumber(std::string_view text) {
  std::uint64_t number = 0;
  const char* end = text.data() + text.size();
  const auto [stop, problem] = std::from_chars(text.data(), end, number);
  if (text.empty() || problem != std::errc() || stop != end) return std::nullopt;
  return number;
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

std::optional<std::chrono::nanoseconds> parseWatchdogInterval(
    const std::optional<std::string>& usec, const std::optional<std::string>& pid, long ownPid) {
  const std::optional<std::uint64_t> micros = usec ? wholeNumber(*usec) : std::nullopt;
  // All ones is the manager's "infinity": no watchdog.
  if (!micros || *micros == 0 || *micros == std::numeric_limits<std::uint64_t>::max()) {
    return std::nullopt;
  }
  if (pid) {
    const std::optional<std::uint64_t> owner = wholeNumber(*pid);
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

bool journalStreamNames(std::string_view value, std::uint64_t device, std::uint64_t inode) {
  const std::size_t colon = value.find(':');
  if (colon == std::string_view::npos) return false;
  return wholeNumber(value.substr(0, colon)) == device &&
         wholeNumber(value.substr(colon + 1)) == inode;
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
