#include "runtime/os/stamp_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <ctime>

#include "runtime/os/process.h"

namespace bbstime {

StampTrace::StampTrace() {
  const char* path = std::getenv("BBSTIME_STAMP_TRACE");
  if (path == nullptr || *path == '\0') return;
  fd_ = clearOfStandardStreams(open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
}

StampTrace::~StampTrace() {
  if (fd_ >= 0) close(fd_);
}

void StampTrace::stamped(long long readingTime) {
  if (fd_ < 0) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char line[48];
  const long long nanos = static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  char* end = std::to_chars(line, line + 20, readingTime).ptr;
  *end++ = ' ';
  end = std::to_chars(end, end + 20, nanos).ptr;
  *end++ = '\n';
  // A measuring aid: a failed write only loses a figure.
  [[maybe_unused]] const ssize_t written = write(fd_, line, static_cast<std::size_t>(end - line));
}

}  // namespace bbstime
