// The real clocks behind a reading: what they show of events on a machine whose clock
// nobody sets, and the notice of a set clock where a test may set it.
#include "runtime/os/system_clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "driver/time_text.h"
#include "runtime/os/terminal_keys.h"

namespace bbstime {
namespace {

TEST(SystemClock, ReadingsOfARunningClockAreNoEvent) {
  SystemClock clock;
  const ClockReading first = clock.now();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const ClockReading second = clock.now();
  EXPECT_NE(first.bootTime, 0);
  EXPECT_GE(first.bootTime, first.steadyTime);
  EXPECT_GT(second.systemTime, first.systemTime);
  EXPECT_FALSE(clockEventBetween(first, second).happened);
  // What a later reading will say is what it says.
  const std::optional<ClockReading> again = clock.readingAt(second.systemTime);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(roundedTime(*again), roundedTime(second));
  EXPECT_EQ(again->utcOffset, second.utcOffset);
}

// Setting the clock moves it for the whole machine, so only where that is allowed:
// BBSTIME_TEST_MAY_SET_CLOCK=1 on a machine of its own. It sets the clock to its own
// reading, which moves it by a few microseconds.
TEST(SystemClock, ASetClockEndsTheWaitAndIsTold) {
  if (std::getenv("BBSTIME_TEST_MAY_SET_CLOCK") == nullptr) {
    GTEST_SKIP() << "sets the machine's clock: only with BBSTIME_TEST_MAY_SET_CLOCK=1";
  }
  TerminalKeys keys(-1);
  std::thread setter([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    ASSERT_EQ(clock_settime(CLOCK_REALTIME, &now), 0) << "CAP_SYS_TIME is needed";
  });
  WaitLimit limit;
  limit.timeout = std::chrono::seconds(10);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(keys.waitForEvent(limit));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  setter.join();
}

}  // namespace
}  // namespace bbstime
