#include "runtime/os/board_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace bbstime {

namespace {

const char* const timeIniName = "TIME.INI";

/// TIME.INI as the program reads it, a plain file by its own name (links followed), so
/// the open never waits on a FIFO nor wakes a device.
int openTimeIni() {
  struct stat file {};
  if (::stat(timeIniName, &file) != 0 || !S_ISREG(file.st_mode)) return -1;
  return ::open(timeIniName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

BoardLock::BoardLock() {
  folder_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  timeIni_ = openTimeIni();
  heldElsewhere_ = !take(folder_) || !take(timeIni_);
}

bool BoardLock::take(int& fd) {
  if (fd < 0) return true;
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return true;
  const bool held = errno == EWOULDBLOCK;
  ::close(fd);
  fd = -1;
  return !held;
}

BoardLock::~BoardLock() {
  if (folder_ >= 0) ::close(folder_);
  if (timeIni_ >= 0) ::close(timeIni_);
}

}  // namespace bbstime
