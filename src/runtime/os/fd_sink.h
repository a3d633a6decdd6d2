/// Bytes to a file descriptor: writeAll, the one loop that finishes partial writes, and
/// FdSink, an output through it (a view, the log, an answer on standard output).
#pragma once

#include <string_view>

#include "runtime/output_sink.h"

namespace bbstime {

/// The standard descriptors, for the sinks built on them.
inline constexpr int standardOutputFd = 1;
inline constexpr int standardErrorFd = 2;

/// Writes all of `bytes` to `fd`, finishing partial writes and retrying EINTR; false
/// after any other failure, with an unknown part written. Async-signal-safe.
bool writeAll(int fd, std::string_view bytes);

/// Writes to a file descriptor with writeAll. After any failure (EPIPE, EIO, EAGAIN, ...)
/// it drops everything for good: the screen is not the job and must never stop the
/// program. failed() tells a writer whose output is the job that some was lost.
class FdSink : public OutputSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;
  /// TIOCGWINSZ of the descriptor.
  bool windowSize(int& rows, int& columns) override;
  bool failed() const override { return failed_; }

 private:
  int fd_;
  bool failed_ = false;
};

}  // namespace bbstime
