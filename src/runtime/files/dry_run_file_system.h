/// DryRunFileSystem: lets the file service do all that a start does, its first stamping
/// too, while nothing on disk changes. Existing files are opened for reading (one that
/// may only be written, for writing, and never written); an open for writing is refused
/// with the errno the real one would meet (faccessat for the effective ids, which also
/// sees a read-only mount); a creation is answered as the system would answer it and,
/// where it would succeed, with a handle to an empty file that exists nowhere. A write,
/// block reservation or cut through a handle granted writing is answered as done and
/// changes nothing; through any other it is refused with EBADF, as the system does.
#pragma once

#include <set>

#include "runtime/files/file_service.h"
#include "runtime/files/forwarding_file_system.h"

namespace bbstime {

class DryRunFileSystem : public ForwardingFileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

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

 private:
  bool imagined(int fd) const { return imagined_.contains(fd); }
  bool mayWrite(int fd) const { return imagined(fd) || writable_.contains(fd); }

  std::set<int> imagined_;
  std::set<int> writable_;  // real handles opened for an access that writes
  // Far above any descriptor the system hands out.
  int nextImagined_ = 1 << 30;
};

/// A file service over a dry run of `fileSystem`: it reads what is there and changes
/// nothing on disk. Its files are closed when it ends; a failure then is not reported
/// (the trial is over).
struct DryRunFiles {
  DryRunFiles(FileSystem& fileSystem, const ProcessFacts& process)
      : dryRun(fileSystem), files(dryRun, process) {}
  DryRunFileSystem dryRun;
  FileService files;
};

}  // namespace bbstime
