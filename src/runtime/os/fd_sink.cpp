/*
 * Repeats write(2) until the bytes are out; the sink remembers its first failure, so later writes
 * make no system call.
 */
#include "runtime/os/fd_sink.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace bbstime {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      // A write that returns 0 also ends here, so the loop cannot spin without progress.
      return false;
    }
  }
  return true;
}

void FdSink::write(std::string_view bytes) {
  if (!failed_ && !writeAll(fd_, bytes)) failed_ = true;
}

bool FdSink::windowSize(int& rows, int& columns) {
  winsize size{};
  // A terminal of unset size reports zeros, which count as no answer.
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

}  // namespace bbstime
