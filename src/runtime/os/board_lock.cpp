#include "runtime/os/board_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "runtime/whole_number.h"

namespace bbstime {

namespace {

const char* const timeIniName = "TIME.INI";

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    std::size_t stop = line.find(' ', start);
    if (stop == std::string_view::npos) stop = line.size();
    found.push_back(line.substr(start, stop - start));
    at = stop;
  }
  return found;
}

/// "MAJOR:MINOR:INODE", the first two in hexadecimal.
bool namesFile(std::string_view field, std::uint64_t deviceMajor, std::uint64_t deviceMinor,
               std::uint64_t inode) {
  const std::size_t first = field.find(':');
  if (first == std::string_view::npos) return false;
  const std::size_t second = field.find(':', first + 1);
  if (second == std::string_view::npos) return false;
  return wholeNumber(field.substr(0, first), 16) == deviceMajor &&
         wholeNumber(field.substr(first + 1, second - first - 1), 16) == deviceMinor &&
         wholeNumber(field.substr(second + 1)) == inode;
}

bool readWhole(const char* path, std::string& text) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      ok = got == 0;
      break;
    }
  }
  ::close(fd);
  return ok;
}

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

BoardLockState boardLockState() {
  struct stat folder {};
  if (::stat(".", &folder) != 0) return BoardLockState::unknown;
  std::string locks;
  if (!readWhole("/proc/locks", locks)) return BoardLockState::unknown;
  const auto holds = [&](const struct stat& file) {
    return locksHoldBoardLock(locks, major(file.st_dev), minor(file.st_dev), file.st_ino);
  };
  struct stat timeIni {};
  const bool timeIniHeld = ::stat(timeIniName, &timeIni) == 0 && holds(timeIni);
  return holds(folder) || timeIniHeld ? BoardLockState::held : BoardLockState::free;
}

bool locksHoldBoardLock(std::string_view locks, std::uint64_t deviceMajor,
                        std::uint64_t deviceMinor, std::uint64_t inode) {
  // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10959285 0 EOF"; a waiter has "->" after the
  // number.
  while (!locks.empty()) {
    std::size_t end = locks.find('\n');
    if (end == std::string_view::npos) end = locks.size();
    const std::vector<std::string_view> line = fields(locks.substr(0, end));
    locks.remove_prefix(end < locks.size() ? end + 1 : end);
    if (line.size() >= 6 && line[1] == "FLOCK" && line[3] == "WRITE" &&
        namesFile(line[5], deviceMajor, deviceMinor, inode)) {
      return true;
    }
  }
  return false;
}

}  // namespace bbstime
