#include "runtime/os/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "support/signal_child.h"

namespace bbstime {
namespace {

using testing::withSignalsTaken;

TEST(SignalHandlers, EndSignalsRequestTheEndAndIgnoredOnesStayIgnored) {
  withSignalsTaken([] {
    // As nohup leaves it, before the program takes its signals.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGHUP, &ignore, nullptr);
    takeSignals();
    const SignalRequests signals = signalRequests();
    raise(SIGHUP);
    EXPECT_FALSE(signals.stopAsked());
    EXPECT_FALSE(signals.reloadAsked());
    raise(SIGPIPE);
    raise(SIGTERM);
    EXPECT_EQ(signals.stopNumber(), SIGTERM);
  });
}

TEST(SignalHandlers, EachEndSignalIsToldByItsNumber) {
  for (const int number : {SIGTERM, SIGINT, SIGQUIT}) {
    withSignalsTaken([number] {
      raise(number);
      EXPECT_EQ(signalRequests().stopNumber(), number);
    });
  }
}

TEST(SignalHandlers, UserOneAsksForOneReloadAndAHangUpDependsOnTheTerminal) {
  withSignalsTaken([] {
    const SignalRequests signals = signalRequests();
    raise(SIGUSR1);
    raise(SIGUSR1);
    EXPECT_TRUE(signals.reloadAsked());
    EXPECT_FALSE(signals.reloadAsked());  // taken: two signals before it ask for one
    raise(SIGHUP);
    // A terminal can hang up; a process without one (a service) reloads instead.
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) close(tty);
    if (tty >= 0) {
      EXPECT_EQ(signals.stopNumber(), SIGHUP);
      EXPECT_FALSE(signals.reloadAsked());
    } else {
      EXPECT_FALSE(signals.stopAsked());
      EXPECT_TRUE(signals.reloadAsked());
    }
  });
}

}  // namespace
}  // namespace bbstime
