#include "runtime/os/process.h"

#include <gtest/gtest.h>

#include <csignal>

namespace bbstime {
namespace {

TEST(SignalHandlers, EndSignalsRequestTheEndAndIgnoredOnesStayIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGHUP, &ignore, &before);  // as nohup leaves it
  setStopRequested(false);
  {
    SignalHandlers handlers;
    raise(SIGHUP);
    EXPECT_FALSE(stopRequested());
    raise(SIGPIPE);
    raise(SIGTERM);
    EXPECT_TRUE(stopRequested());
  }
  setStopRequested(false);
  clearWakeUps();  // the signals' wake-up would end the next test's first wait
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL);
  sigaction(SIGHUP, &before, nullptr);
}

TEST(SignalHandlers, UserOneAsksForOneReloadAndAHangUpDependsOnTheTerminal) {
  setStopRequested(false);
  setReloadRequested(false);
  {
    SignalHandlers handlers;
    raise(SIGUSR1);
    raise(SIGUSR1);
    EXPECT_TRUE(takeReloadRequest());
    EXPECT_FALSE(takeReloadRequest());  // taken: two signals before it ask for one
    raise(SIGHUP);
    // A terminal can hang up; a process without one (a service) reloads instead.
    if (hasControllingTerminal()) {
      EXPECT_TRUE(stopRequested());
      EXPECT_FALSE(takeReloadRequest());
    } else {
      EXPECT_FALSE(stopRequested());
      EXPECT_TRUE(takeReloadRequest());
    }
  }
  setStopRequested(false);
  setReloadRequested(false);
  clearWakeUps();
}

}  // namespace
}  // namespace bbstime
