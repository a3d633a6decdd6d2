/// FileSystem: every system call the file service makes, behind one interface so tests
/// can put a double in its place. Calls never throw and never raise: each reports its
/// failure as the errno of the call (0 for success); nothing else of the system is hidden.
#pragma once

#include <fcntl.h>
#include <unistd.h>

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
  enum class Kind { regular, directory, characterDevice, other };
  Kind kind = Kind::other;
  std::int64_t size = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// open(2): `flags` are O_* flags, `mode` the permission bits of a created file.
  virtual SysResult<int> open(const std::string& path, int flags, unsigned mode) = 0;
  virtual SysResult<std::size_t> read(int fd, char* buffer, std::size_t count) = 0;
  virtual SysResult<std::size_t> write(int fd, const char* data, std::size_t count) = 0;
  /// lseek(2) with SEEK_SET, SEEK_CUR or SEEK_END; the new position.
  virtual SysResult<std::int64_t> seek(int fd, std::int64_t offset, int whence) = 0;
  virtual SysResult<FileStatus> fstat(int fd) = 0;
  /// ftruncate(2); 0 or errno.
  virtual int truncate(int fd, std::int64_t length) = 0;
  /// close(2); 0 or errno.
  virtual int close(int fd) = 0;
  /// The names in a directory ("" is the current one), without "." and "..", unordered.
  virtual SysResult<std::vector<std::string>> listDirectory(const std::string& path) = 0;
  /// stat(2): symbolic links are followed.
  virtual SysResult<FileStatus> stat(const std::string& path) = 0;
  /// getenv(3); nullopt when the variable is not set.
  virtual std::optional<std::string> environment(const std::string& name) = 0;
};

/// The real system calls.
class PosixFileSystem : public FileSystem {
 public:
  SysResult<int> open(const std::string& path, int flags, unsigned mode) override;
  SysResult<std::size_t> read(int fd, char* buffer, std::size_t count) override;
  SysResult<std::size_t> write(int fd, const char* data, std::size_t count) override;
  SysResult<std::int64_t> seek(int fd, std::int64_t offset, int whence) override;
  SysResult<FileStatus> fstat(int fd) override;
  int truncate(int fd, std::int64_t length) override;
  int close(int fd) override;
  SysResult<std::vector<std::string>> listDirectory(const std::string& path) override;
  SysResult<FileStatus> stat(const std::string& path) override;
  std::optional<std::string> environment(const std::string& name) override;
};

}  // namespace bbstime
