#include "runtime/os/terminal_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "runtime/os/process.h"
#include "support/signal_child.h"

namespace bbstime {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

/// How long one wait lasted.
Steady::duration timedWait(TerminalKeys& keys, const WaitLimit& limit) {
  const auto start = Steady::now();
  keys.waitForEvent(limit);
  return Steady::now() - start;
}

ByteString ext(int scanCode) {
  return ByteString{'\0', static_cast<char>(scanCode)};
}
ByteString key(int byte) {
  return ByteString(1, static_cast<char>(byte));
}

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    closeWriter();
    close(fds[0]);
  }
  void put(const std::string& bytes) {
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeWriter() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
  int fds[2] = {-1, -1};
};

TEST(TerminalKeys, ReadsKeysFromAPipeUntilItsEnd) {
  Pipe pipe;
  TerminalKeys keys(pipe.fds[0]);
  EXPECT_EQ(keys.pollKey(), "");
  pipe.put("a\x1b[A\x1bx");
  EXPECT_EQ(keys.pollKey(), key('a'));
  EXPECT_EQ(keys.pollKey(), ext(72));
  EXPECT_EQ(keys.pollKey(), ext(45));
  EXPECT_EQ(keys.pollKey(), "");
  EXPECT_FALSE(keys.inputEnded());

  // ESC and its follower in two reads.
  pipe.put("\x1b");
  EXPECT_EQ(keys.pollKey(), "");
  pipe.put("y");
  EXPECT_EQ(keys.pollKey(), ext(21));

  pipe.put("\x1b");
  EXPECT_EQ(keys.pollKey(), "");
  pipe.closeWriter();
  EXPECT_FALSE(keys.inputEnded());
  EXPECT_EQ(keys.pollKey(), key(27));  // nothing can follow it any more
  EXPECT_TRUE(keys.inputEnded());
  EXPECT_EQ(keys.pollKey(), "");
  EXPECT_EQ(fcntl(pipe.fds[0], F_GETFL) & O_NONBLOCK, 0);
}

TEST(TerminalKeys, WaitAfterTheEndStillPauses) {
  Pipe pipe;
  pipe.closeWriter();
  TerminalKeys keys(pipe.fds[0]);
  EXPECT_EQ(keys.pollKey(), "");
  ASSERT_TRUE(keys.inputEnded());
  clearWakeUps();  // one left by an earlier test's signal would end a wait early
  // A lower bound only: a loop of waits at end of input must not spin.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) keys.waitForEvent(WaitLimit{std::chrono::milliseconds(10)});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(TerminalKeys, ClosedDescriptorEndsInput) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TerminalKeys keys(fds[0]);
  close(fds[1]);
  close(fds[0]);
  EXPECT_EQ(keys.pollKey(), "");
  EXPECT_TRUE(keys.inputEnded());
}

// The bounds below only tell a wait that ended from one that ran its full timeout.
constexpr auto longWait = 30s;
constexpr auto endedEarly = 10s;

TEST(TerminalKeys, AKeyEndsTheWaitButOnlyAfterTheHoldOff) {
  Pipe pipe;
  TerminalKeys keys(pipe.fds[0]);
  std::thread typist([&] {
    std::this_thread::sleep_for(50ms);
    pipe.put("a");
  });
  EXPECT_LT(timedWait(keys, WaitLimit{longWait}), endedEarly);
  typist.join();
  EXPECT_EQ(keys.pollKey(), key('a'));

  pipe.put("b");
  EXPECT_GE(timedWait(keys, WaitLimit{longWait, 40ms}), 40ms);
  EXPECT_EQ(keys.pollKey(), key('b'));
}

TEST(TerminalKeys, TheTimeoutCountsFromThePassReading) {
  Pipe pipe;
  TerminalKeys keys(pipe.fds[0]);
  // The reading was taken 30 s ago, as if the pass had lasted that long: the wait ends
  // 30 s after the reading, not after its own start.
  const auto read = std::chrono::system_clock::now() - longWait + 50ms;
  WaitLimit limit{longWait};
  limit.since =
      std::chrono::duration_cast<std::chrono::nanoseconds>(read.time_since_epoch()).count();
  EXPECT_LT(timedWait(keys, limit), endedEarly);
}

TEST(TerminalKeys, ALoneEscapeEndsTheWaitWhenItIsDue) {
  Pipe pipe;
  TerminalKeys keys(pipe.fds[0]);
  pipe.put("\x1b");
  EXPECT_EQ(keys.pollKey(), "");
  EXPECT_LT(timedWait(keys, WaitLimit{longWait}), endedEarly);
  EXPECT_EQ(keys.pollKey(), key(27));
}

TEST(TerminalKeys, ASignalEndsTheWaitAlsoWhenItCameJustBefore) {
  testing::withSignalsTaken([] {
    Pipe pipe;
    TerminalKeys keys(pipe.fds[0]);
    // After the pass looked for it and before the wait began: the wait must not miss it.
    raise(SIGUSR1);
    EXPECT_LT(timedWait(keys, WaitLimit{longWait}), endedEarly);
    EXPECT_TRUE(signalRequests().reloadAsked());
    clearWakeUps();

    std::thread sender([] {
      std::this_thread::sleep_for(50ms);
      kill(getpid(), SIGTERM);
    });
    EXPECT_LT(timedWait(keys, WaitLimit{}), endedEarly);  // no timer at all
    sender.join();
    EXPECT_EQ(signalRequests().stopNumber(), SIGTERM);
  });
}

TEST(TerminalKeys, TheEndOfInputEndsAWaitWithNoTimer) {
  Pipe pipe;
  TerminalKeys keys(pipe.fds[0]);
  std::thread closer([&] {
    std::this_thread::sleep_for(50ms);
    pipe.closeWriter();
  });
  EXPECT_LT(timedWait(keys, WaitLimit{}), endedEarly);
  closer.join();
  EXPECT_EQ(keys.pollKey(), "");
  EXPECT_TRUE(keys.inputEnded());
}

}  // namespace
}  // namespace bbstime
