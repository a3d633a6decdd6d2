/// FdSink: a view's output on a file descriptor (standard output).
#pragma once

#include <string_view>

#include "runtime/console/views.h"

namespace bbstime {

/// Writes to a file descriptor, finishing partial writes and retrying EINTR. After
/// any failure (EPIPE, EIO, EAGAIN, ...) it drops everything for good: the screen is
/// not the job and must never stop the program.
class FdSink : public OutputSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;
  /// TIOCGWINSZ of the descriptor.
  bool windowSize(int& rows, int& columns) override;
  bool failed() const { return failed_; }

 private:
  int fd_;
  bool failed_ = false;
};

}  // namespace bbstime
