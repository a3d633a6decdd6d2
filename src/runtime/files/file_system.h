/// FileSystem: every system call the file service makes, behind one interface so tests
/// can put a double in its place. Calls never throw and never raise: each reports its
/// failure as the errno of the call (0 for success); nothing else of the system is hidden.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bbstime {

/// A value or the errno that prevented it; `value` is meaningful only when error == 0.
template <class T>
struct SysResult {
  T value{};
  int error = 0;
  bool ok() const { return error == 0; }
};

struct FileStatus {
  enum class Kind { regular, directory, characterDevice, symbolicLink, other };
  Kind kind = Kind::other;
  std::int64_t size = 0;
  /// Together they name the file: two paths with equal ones lead to the same file.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

/// What an open asks for. The real file system adds to every open: close-on-exec, never the
/// controlling terminal, and no waiting on a FIFO or a device.
enum class OpenAccess { readOnly, writeOnly, readWrite };

/// Where a seek counts from.
enum class SeekFrom { start, current, end };

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// open(2); with `create`, a missing file is made (permissions 0666 less the umask).
  virtual SysResult<int> open(const std::string& path, OpenAccess access, bool create) = 0;
  virtual SysResult<std::size_t> read(int fd, char* buffer, std::size_t count) = 0;
  virtual SysResult<std::size_t> write(int fd, const char* data, std::size_t count) = 0;
  /// pwrite(2): at `offset`, the file position left where it was.
  virtual SysResult<std::size_t> writeAt(int fd, const char* data, std::size_t count,
                                         std::int64_t offset) = 0;
  /// fallocate(2) with FALLOC_FL_KEEP_SIZE over bytes [0, length): blocks allocated, the
  /// length unchanged; 0 or errno.
  virtual int reserve(int fd, std::int64_t length) = 0;
  /// getrlimit(2) RLIMIT_FSIZE, the soft limit: no write may end past it; nullopt when
  /// there is none.
  virtual std::optional<std::int64_t> fileSizeLimit() = 0;
  /// lseek(2); the new position.
  virtual SysResult<std::int64_t> seek(int fd, std::int64_t offset, SeekFrom from) = 0;
  virtual SysResult<FileStatus> fstat(int fd) = 0;
  /// ftruncate(2); 0 or errno.
  virtual int truncate(int fd, std::int64_t length) = 0;
  /// close(2); 0 or errno.
  virtual int close(int fd) = 0;
  /// The names in a directory ("" is the current one), without "." and "..", unordered.
  virtual SysResult<std::vector<std::string>> listDirectory(const std::string& path) = 0;
  /// stat(2): symbolic links are followed.
  virtual SysResult<FileStatus> stat(const std::string& path) = 0;
  /// lstat(2): a symbolic link is reported as one.
  virtual SysResult<FileStatus> linkStatus(const std::string& path) = 0;
  /// Whether a file could be created in `directory` ("" is the current one) by this
  /// process, without creating one: 0 or the errno a creation would meet.
  virtual int creationRefusal(const std::string& directory) = 0;
};

}  // namespace bbstime
