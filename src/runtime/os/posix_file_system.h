/// PosixFileSystem and PosixProcessFacts: the file room's interfaces on the real system,
/// its calls and the process's facts.
#pragma once

#include "runtime/files/file_system.h"
#include "runtime/files/process_facts.h"

namespace bbstime {

/// The real system calls. Whether the process runs as root (who may take the blocks kept
/// back for it) is asked once, when it is made: the program never changes its user.
class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem();
  SysResult<int> open(const std::string& path, OpenAccess access, bool create,
                      FinalLink link) override;
  SysResult<std::size_t> read(int fd, char* buffer, std::size_t count) override;
  SysResult<std::size_t> write(int fd, const char* data, std::size_t count) override;
  SysResult<std::size_t> writeAt(int fd, const char* data, std::size_t count,
                                 std::int64_t offset) override;
  int reserve(int fd, std::int64_t length) override;
  SysResult<std::int64_t> seek(int fd, std::int64_t offset, SeekFrom from) override;
  SysResult<FileStatus> fstat(int fd) override;
  SysResult<FileSpace> space(int fd) override;
  int truncate(int fd, std::int64_t length) override;
  int close(int fd) override;
  SysResult<std::vector<ListedEntry>> listDirectory(const std::string& path) override;
  SysResult<FileStatus> stat(const std::string& path) override;
  SysResult<FileStatus> linkStatus(const std::string& path) override;
  int creationRefusal(const std::string& directory) override;
  int writeRefusal(const std::string& path) override;

 private:
  bool root_;
};

/// The process facts of a run. Drive X is the variable BBSTIME_DRIVE_X (unset or empty
/// leaves it unmapped), the file-size limit is RLIMIT_FSIZE, and root is asked once,
/// when it is made: the program never changes its user.
class PosixProcessFacts : public ProcessFacts {
 public:
  PosixProcessFacts();
  std::optional<std::string> rootOf(char letter) const override;
  std::optional<std::int64_t> fileSizeLimit() const override;
  bool privileged() const override { return root_; }

 private:
  bool root_;
};

}  // namespace bbstime
