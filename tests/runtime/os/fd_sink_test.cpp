/*
 * Checks writing to a pipe when the other side misbehaves. FdSink has to remember that its reader
 * is gone, while writeAll has to deliver every byte although signals keep interrupting it.
 */
#include "runtime/os/fd_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace bbstime {
namespace {

TEST(FdSink, WritesToAPipeAndStopsForGoodWhenItCloses) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FdSink sink(fds[1]);
  sink.write("abc");
  char got[8] = {};
  ASSERT_EQ(read(fds[0], got, sizeof got), 3);
  EXPECT_EQ(std::string(got, 3), "abc");

  // By default, writing to a pipe without a reader kills the process with SIGPIPE. Ignored, the
  // signal leaves a failed write that the sink can record.
  auto* previous = std::signal(SIGPIPE, SIG_IGN);
  close(fds[0]);
  sink.write("lost");
  EXPECT_TRUE(sink.failed());
  sink.write("more");
  EXPECT_TRUE(sink.failed());
  std::signal(SIGPIPE, previous);
  close(fds[1]);
}

std::atomic<int> interruptions{0};

// A write blocked on a full pipe and hit by a signal without SA_RESTART returns what it
// wrote so far, or EINTR when that was nothing: both must be carried on from.
TEST(WriteAll, FinishesWritesCutShortBySignals) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The 256 KiB written below are far more than this small pipe holds, so the writer keeps
  // blocking.
  fcntl(fds[1], F_SETPIPE_SZ, 4096);
  struct sigaction count {
  }, previous{};
  count.sa_handler = [](int) { interruptions.fetch_add(1); };
  sigemptyset(&count.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR2, &count, &previous), 0);

  std::string bytes(256 * 1024, '\0');
  // The i / 251 term shifts the pattern as it goes on, so that a lost or repeated block shows.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  std::atomic<bool> done{false};
  bool whole = false;
  std::thread writer([&] {
    whole = writeAll(fds[1], bytes);
    done = true;
  });
  std::string got;
  char chunk[1024];
  while (got.size() < bytes.size()) {
    pthread_kill(writer.native_handle(), SIGUSR2);
    // The pause lets the signal reach the blocked writer before the read makes room.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    const ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    got.append(chunk, static_cast<std::size_t>(n));
  }
  writer.join();
  sigaction(SIGUSR2, &previous, nullptr);
  close(fds[0]);
  close(fds[1]);
  EXPECT_TRUE(done && whole);
  EXPECT_GT(interruptions.load(), 0);
  EXPECT_TRUE(got == bytes) << got.size() << " bytes read";
}

}  // namespace
}  // namespace bbstime
