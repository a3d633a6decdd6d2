/*
 * Feeds fixed values to the functions behind the service status: the watchdog interval, the wait
 * bounded by it, the one-line status text and the journal stream's name. The values go in as
 * arguments, so a case can be added without any set-up.
 */
#include "runtime/service_status.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace bbstime {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// The pid cases are written against this number: "4242" names this process and "4243" its
// neighbour.
constexpr long ownPid = 4242;

TEST(WatchdogInterval, TakenOnlyWhenTheManagerMeansThisProcess) {
  struct Case {
    const char* usec;
    const char* pid;
    std::optional<nanoseconds> interval;
  };
  // The upper limit comes from 64-bit nanoseconds: 9223372036854775 us is 9223372036854775000 ns,
  // just under the maximum of 9223372036854775807, and one microsecond more passes it.
  const Case cases[] = {
      {nullptr, nullptr, std::nullopt},
      {"30000000", nullptr, seconds(30)},
      // Under half a second, half a second: no busy loop of pings.
      {"1", nullptr, milliseconds(500)},
      {"499999", nullptr, milliseconds(500)},
      {"500001", nullptr, microseconds(500001)},
      {"30000000", "4242", seconds(30)},
      {"30000000", "4243", std::nullopt},  // another process's watchdog
      {"30000000", "", std::nullopt},
      {"30000000", "42x", std::nullopt},
      {nullptr, "4242", std::nullopt},
      {"", nullptr, std::nullopt},
      {"0", nullptr, std::nullopt},
      {"-5", nullptr, std::nullopt},
      {"+5", nullptr, std::nullopt},
      {" 5", nullptr, std::nullopt},
      {"5s", nullptr, std::nullopt},
      {"0x10", nullptr, std::nullopt},
      {"18446744073709551615", nullptr, std::nullopt},  // the manager's infinity
      {"18446744073709551616", nullptr, std::nullopt},  // beyond 64 bits
      {"9223372036854775", nullptr, microseconds(9223372036854775)},
      {"9223372036854776", nullptr, std::nullopt},  // beyond what nanoseconds hold
  };
  // Keeps an unset variable apart from one set to an empty text: an unset pid accepts the
  // watchdog, an empty one refuses it.
  const auto variable = [](const char* value) {
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.usec ? c.usec : "(unset)") + " / " + (c.pid ? c.pid : "(unset)"));
    EXPECT_EQ(parseWatchdogInterval(variable(c.usec), variable(c.pid), ownPid), c.interval);
  }
}

TEST(WatchdogInterval, TheWaitNeverPassesHalfOfIt) {
  const std::optional<nanoseconds> none;
  EXPECT_EQ(watchdogBoundedTimeout(seconds(50), none), seconds(50));
  EXPECT_EQ(watchdogBoundedTimeout(none, none), none);
  EXPECT_EQ(watchdogBoundedTimeout(seconds(50), seconds(30)), seconds(15));
  EXPECT_EQ(watchdogBoundedTimeout(seconds(10), seconds(30)), seconds(10));
  EXPECT_EQ(watchdogBoundedTimeout(none, seconds(30)), seconds(15));
  // Half of one nanosecond would round down to a wait of zero; the result stays at 1.
  EXPECT_EQ(watchdogBoundedTimeout(none, nanoseconds(1)), nanoseconds(1));
}

TEST(ServiceStatusText, IsOneLine) {
  EXPECT_EQ(singleLine("Stamped 3 copies at 14:35"), "Stamped 3 copies at 14:35");
  // Bytes are replaced one for one, so CR LF becomes two spaces.
  EXPECT_EQ(singleLine("A\nREADY=1\r\n"), "A READY=1  ");
  // The length is passed because the text holds a zero byte, which would otherwise end it after
  // seven bytes.
  EXPECT_EQ(singleLine(std::string("GR\x9a"
                                   "SS\tX\0Y",
                                   9)),
            "GR?SS?X?Y");
}

// Both numbers must match and be plain decimal with nothing around them. 0x3039 is 12345 and is
// refused all the same; 18446744073709551616 is 2^64, one more than 64 bits hold.
TEST(JournalStream, NamesOnlyTheFileItGivesByNumber) {
  EXPECT_TRUE(journalStreamNames("8:12345", 8, 12345));
  EXPECT_TRUE(journalStreamNames("0:1", 0, 1));
  for (const char* value : {"8:12346", "9:12345", "8:", ":12345", "8", "", "8:12345 ", " 8:12345",
                            "8:12345:1", "-8:12345", "8:0x3039", "18446744073709551616:12345"}) {
    EXPECT_FALSE(journalStreamNames(value, 8, 12345)) << '"' << value << '"';
  }
}

}  // namespace
}  // namespace bbstime
