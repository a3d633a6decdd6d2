/// Simulated time behind both the clock and the key source of the real clock loop: the
/// system clock (UTC nanoseconds since the epoch), a zone given by its offset at each
/// moment, and the time since boot. A wait ends at its timeout or at the first key due
/// after its hold-off, whichever comes first, and moves the time on to then; a pass
/// takes no time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/clock.h"
#include "runtime/console/console.h"
#include "runtime/errors.h"

namespace bbstime::testing {

using Nanos = std::int64_t;
inline constexpr Nanos second = 1'000'000'000;
inline constexpr Nanos minute = 60 * second;
inline constexpr Nanos hour = 60 * minute;
inline constexpr Nanos day = 24 * hour;

class SimulatedMachine : public Clock, public KeySource {
 public:
  Nanos utc = 0;
  /// Since boot, the time suspended in it, and the time suspended.
  Nanos boot = second;
  Nanos suspended = 0;
  /// Nanoseconds east of UTC at a moment of the system clock.
  std::function<Nanos(Nanos)> zoneOffset = [](Nanos) { return Nanos{0}; };
  std::vector<std::pair<Nanos, ByteString>> keys;  // in time order
  std::size_t nextKey = 0;
  int passes = 0;
  std::vector<Nanos> keyPasses;
  /// Called at each wait, before the time moves on.
  std::function<void()> afterPass;
  /// The next wait tells of a set system clock (once).
  bool clockSetInNextWait = false;

  /// The system clock set by `by`; the time since boot runs on unmoved.
  void step(Nanos by) { utc += by; }
  /// A suspend of `length`, and the resume.
  void suspend(Nanos length) {
    utc += length;
    boot += length;
    suspended += length;
  }

  ClockReading now() override {
    ClockReading reading = *readingAt(utc);
    reading.bootTime = boot;
    reading.steadyTime = boot - suspended;
    return reading;
  }

  std::optional<ClockReading> readingAt(Nanos systemTime) override {
    const Nanos offset = zoneOffset(systemTime);
    const Nanos local = ((systemTime + offset) % day + day) % day;
    ClockReading reading;
    reading.hour = static_cast<int>(local / hour);
    reading.minute = static_cast<int>(local % hour / minute);
    reading.second = static_cast<int>(local % minute / second);
    reading.hundredths = static_cast<int>(local % second / 10'000'000);
    reading.nanoseconds = static_cast<int>(local % 10'000'000);
    reading.utcOffset = static_cast<int>(offset / second);
    reading.systemTime = systemTime;
    return reading;
  }

  ByteString pollKey() override {
    ++passes;
    if (nextKey == keys.size() || keys[nextKey].first > utc) return {};
    keyPasses.push_back(utc);
    return keys[nextKey++].second;
  }

  bool waitForEvent(const WaitLimit& limit) override {
    if (afterPass) afterPass();
    constexpr Nanos never = std::numeric_limits<Nanos>::max();
    const Nanos timeoutAt = limit.timeout ? utc + limit.timeout->count() : never;
    Nanos keyAt = never;
    if (nextKey < keys.size()) {
      keyAt = std::max(keys[nextKey].first, utc + limit.keyHoldOff.count());
    }
    const Nanos next = std::min(timeoutAt, keyAt);
    // Either would never end the run: it stops with the failure.
    if (next == never) ADD_FAILURE() << "a wait that nothing would end";
    if (next <= utc) ADD_FAILURE() << "a wait that ends at once spins the loop";
    if (next == never || next <= utc) throw ProgramEnd(1);
    boot += next - utc;
    utc = next;
    return std::exchange(clockSetInNextWait, false);
  }

  bool inputEnded() const override { return false; }
};

}  // namespace bbstime::testing
