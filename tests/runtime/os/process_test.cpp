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

}  // namespace
}  // namespace bbstime
