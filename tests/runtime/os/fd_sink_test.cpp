#include "runtime/os/fd_sink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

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

  auto* previous = std::signal(SIGPIPE, SIG_IGN);
  close(fds[0]);
  sink.write("lost");
  EXPECT_TRUE(sink.failed());
  sink.write("more");
  EXPECT_TRUE(sink.failed());
  std::signal(SIGPIPE, previous);
  close(fds[1]);
}

}  // namespace
}  // namespace bbstime
