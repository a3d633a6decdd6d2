#include "runtime/os/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace bbstime {

namespace {

bool isClosed(int fd) {
  return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

int openPlaceholder() {
  const int fd = ::open("/dev/null", O_RDWR);
  return fd >= 0 ? fd : ::open("/", O_PATH | O_DIRECTORY);
}

}  // namespace

void occupyClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (!isClosed(fd)) continue;
    // The lowest free number is taken, and every lower one is open by now: this is fd.
    const int opened = openPlaceholder();
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace bbstime
