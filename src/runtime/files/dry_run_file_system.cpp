#include "runtime/files/dry_run_file_system.h"

#include <cerrno>

namespace bbstime {

SysResult<int> DryRunFileSystem::open(const std::string& path, OpenAccess access, bool create,
                                      FinalLink link) {
  if (create) {
    // Asked only once the file was found missing: whether its directory ("" the current
    // one) would take it.
    const std::size_t slash = path.rfind('/');
    std::string directory;
    if (slash != std::string::npos) directory = slash == 0 ? "/" : path.substr(0, slash);
    if (const int refused = inner().creationRefusal(directory); refused != 0) {
      return {-1, refused};
    }
    const int handle = nextImagined_++;
    imagined_.insert(handle);
    return {handle, 0};
  }
  const auto reading = inner().open(path, OpenAccess::readOnly, false, link);
  if (access == OpenAccess::readOnly) return reading;
  if (reading.ok()) {
    // An open for writing refuses a directory, which opens for reading.
    const auto status = inner().fstat(reading.value);
    const bool directory = status.ok() && status.value.kind == FileStatus::Kind::directory;
    const int refused = directory ? EISDIR : inner().writeRefusal(path);
    if (refused != 0) {
      inner().close(reading.value);
      return {-1, refused};
    }
    writable_.insert(reading.value);
    return reading;
  }
  // A file that may be written but not read: opened as a start opens it, and never written.
  if (access == OpenAccess::writeOnly && (reading.error == EACCES || reading.error == EPERM)) {
    const auto writing = inner().open(path, OpenAccess::writeOnly, false, link);
    if (writing.ok()) writable_.insert(writing.value);
    return writing;
  }
  return reading;
}

SysResult<std::size_t> DryRunFileSystem::read(int fd, char* buffer, std::size_t count) {
  if (imagined(fd)) return {0, 0};
  return inner().read(fd, buffer, count);
}

SysResult<std::size_t> DryRunFileSystem::write(int fd, const char*, std::size_t count) {
  if (mayWrite(fd)) return {count, 0};
  return {0, EBADF};
}

SysResult<std::size_t> DryRunFileSystem::writeAt(int fd, const char*, std::size_t count,
                                                 std::int64_t) {
  if (mayWrite(fd)) return {count, 0};
  return {0, EBADF};
}

int DryRunFileSystem::reserve(int fd, std::int64_t) {
  return mayWrite(fd) ? 0 : EBADF;
}

SysResult<std::int64_t> DryRunFileSystem::seek(int fd, std::int64_t offset, SeekFrom from) {
  // Empty and standing at byte 0, so every base is 0.
  if (imagined(fd))
    return offset < 0 ? SysResult<std::int64_t>{0, EINVAL} : SysResult<std::int64_t>{offset, 0};
  return inner().seek(fd, offset, from);
}

SysResult<FileStatus> DryRunFileSystem::fstat(int fd) {
  if (imagined(fd)) return {FileStatus{FileStatus::Kind::regular, 0, 0, 0, 0}, 0};
  return inner().fstat(fd);
}

SysResult<FileSpace> DryRunFileSystem::space(int fd) {
  // An imagined file is an empty copy of an empty template: its stamping takes no space.
  if (imagined(fd)) return {{}, ENOSYS};
  return inner().space(fd);
}

int DryRunFileSystem::truncate(int fd, std::int64_t) {
  return mayWrite(fd) ? 0 : EBADF;
}

int DryRunFileSystem::close(int fd) {
  if (imagined_.erase(fd) != 0) return 0;
  writable_.erase(fd);
  return inner().close(fd);
}

}  // namespace bbstime
