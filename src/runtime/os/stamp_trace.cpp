/*
 * Appends pairs of nanosecond counts to a file opened once in the constructor; while fd_ is
 * negative, stamped and startUpEnded return without reading the clock.
 */
#include "runtime/os/stamp_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>

#include "runtime/os/process.h"
#include "runtime/os/system_clock.h"

namespace bbstime {

StampTrace::StampTrace(FromEnvironment) {
  const char* path = std::getenv("BBSTIME_STAMP_TRACE");
  if (path == nullptr || *path == '\0') return;
  fd_ = clearOfStandardStreams(open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
}

StampTrace::~StampTrace() {
  if (fd_ >= 0) close(fd_);
}

void StampTrace::stamped(long long readingTime) {
  if (fd_ >= 0) writeLine(readingTime, realtimeNanoseconds());
}

void StampTrace::startUpEnded() {
  if (fd_ < 0) return;
  const long long now = realtimeNanoseconds();
  writeLine(now, now);
}

void StampTrace::writeLine(long long first, long long second) {
  // A 64-bit count takes at most 20 characters with its sign (-9223372036854775808), so two of
  // them, the space and the newline need 42 of the 48 bytes.
  char line[48];
  char* end = std::to_chars(line, line + 20, first).ptr;
  *end++ = ' ';
  end = std::to_chars(end, end + 20, second).ptr;
  *end++ = '\n';
  // A measuring aid: a failed write only loses a figure.
  [[maybe_unused]] const ssize_t written = write(fd_, line, static_cast<std::size_t>(end - line));
}

}  // namespace bbstime
