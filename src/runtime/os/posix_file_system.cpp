#include "runtime/os/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace bbstime {
namespace {

FileStatus fileStatusOf(const struct stat& info) {
  FileStatus status;
  if (S_ISREG(info.st_mode)) {
    status.kind = FileStatus::Kind::regular;
  } else if (S_ISDIR(info.st_mode)) {
    status.kind = FileStatus::Kind::directory;
  } else if (S_ISCHR(info.st_mode)) {
    status.kind = FileStatus::Kind::characterDevice;
  } else if (S_ISLNK(info.st_mode)) {
    status.kind = FileStatus::Kind::symbolicLink;
  }
  status.size = static_cast<std::int64_t>(info.st_size);
  status.device = static_cast<std::uint64_t>(info.st_dev);
  status.inode = static_cast<std::uint64_t>(info.st_ino);
  return status;
}

int accessFlags(OpenAccess access) {
  switch (access) {
    case OpenAccess::readWrite:
      return O_RDWR;
    case OpenAccess::writeOnly:
      return O_WRONLY;
    case OpenAccess::readOnly:
      break;
  }
  return O_RDONLY;
}

int whenceOf(SeekFrom from) {
  switch (from) {
    case SeekFrom::current:
      return SEEK_CUR;
    case SeekFrom::end:
      return SEEK_END;
    case SeekFrom::start:
      break;
  }
  return SEEK_SET;
}

// Regular files ignore O_NONBLOCK; a FIFO or device in place of a screen file then fails
// with EAGAIN instead of hanging the program.
constexpr int everyOpen = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
constexpr mode_t createdFileMode = 0666;  // the umask decides, as for any new file

}  // namespace

SysResult<int> PosixFileSystem::open(const std::string& path, OpenAccess access, bool create) {
  const int flags = accessFlags(access) | everyOpen | (create ? O_CREAT : 0);
  const int fd = ::open(path.c_str(), flags, createdFileMode);
  if (fd < 0) return {-1, errno};
  return {fd, 0};
}

SysResult<std::size_t> PosixFileSystem::read(int fd, char* buffer, std::size_t count) {
  const ssize_t got = ::read(fd, buffer, count);
  if (got < 0) return {0, errno};
  return {static_cast<std::size_t>(got), 0};
}

SysResult<std::size_t> PosixFileSystem::write(int fd, const char* data, std::size_t count) {
  const ssize_t put = ::write(fd, data, count);
  if (put < 0) return {0, errno};
  return {static_cast<std::size_t>(put), 0};
}

SysResult<std::size_t> PosixFileSystem::writeAt(int fd, const char* data, std::size_t count,
                                                std::int64_t offset) {
  const ssize_t put = ::pwrite(fd, data, count, static_cast<off_t>(offset));
  if (put < 0) return {0, errno};
  return {static_cast<std::size_t>(put), 0};
}

int PosixFileSystem::reserve(int fd, std::int64_t length) {
  return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

std::optional<std::int64_t> PosixFileSystem::fileSizeLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(limit.rlim_cur);
}

SysResult<std::int64_t> PosixFileSystem::seek(int fd, std::int64_t offset, SeekFrom from) {
  const off_t position = ::lseek(fd, static_cast<off_t>(offset), whenceOf(from));
  if (position < 0) return {0, errno};
  return {static_cast<std::int64_t>(position), 0};
}

SysResult<FileStatus> PosixFileSystem::fstat(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {{}, errno};
  return {fileStatusOf(info), 0};
}

int PosixFileSystem::truncate(int fd, std::int64_t length) {
  return ::ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

int PosixFileSystem::close(int fd) {
  // Linux releases the descriptor even when close reports EINTR.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

SysResult<std::vector<std::string>> PosixFileSystem::listDirectory(const std::string& path) {
  DIR* directory = ::opendir(path.empty() ? "." : path.c_str());
  if (directory == nullptr) return {{}, errno};
  SysResult<std::vector<std::string>> result;
  errno = 0;
  while (const dirent* entry = ::readdir(directory)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      result.value.emplace_back(entry->d_name);
    }
    errno = 0;
  }
  result.error = errno;
  ::closedir(directory);
  return result;
}

SysResult<FileStatus> PosixFileSystem::stat(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {{}, errno};
  return {fileStatusOf(info), 0};
}

SysResult<FileStatus> PosixFileSystem::linkStatus(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {{}, errno};
  return {fileStatusOf(info), 0};
}

int PosixFileSystem::creationRefusal(const std::string& directory) {
  // The effective ids decide a creation, as they decide the open that would make it.
  const char* place = directory.empty() ? "." : directory.c_str();
  return ::faccessat(AT_FDCWD, place, W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace bbstime
