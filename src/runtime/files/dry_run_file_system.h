/// DryRunFileSystem: lets the file service do all that a start does while nothing on
/// disk changes. Existing files are opened for reading (one that may only be written,
/// for writing, and never written); a creation is answered as the system would answer
/// it and, where it would succeed, with a handle to an empty file that exists nowhere.
/// Every write, block reservation and cut is refused with EBADF.
#pragma once

#include <set>

#include "runtime/files/forwarding_file_system.h"

namespace bbstime {

class DryRunFileSystem : public ForwardingFileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

  SysResult<int> open(const std::string& path, OpenAccess access, bool create) override;
  SysResult<std::size_t> read(int fd, char* buffer, std::size_t count) override;
  SysResult<std::size_t> write(int fd, const char* data, std::size_t count) override;
  SysResult<std::size_t> writeAt(int fd, const char* data, std::size_t count,
                                 std::int64_t offset) override;
  int reserve(int fd, std::int64_t length) override;
  SysResult<std::int64_t> seek(int fd, std::int64_t offset, SeekFrom from) override;
  SysResult<FileStatus> fstat(int fd) override;
  int truncate(int fd, std::int64_t length) override;
  int close(int fd) override;

  /// How many creations were answered with an imagined file so far; for tests, as an
  /// imagined file leaves nothing on disk to look at.
  int imaginedCreations() const { return imaginedCreations_; }

 private:
  bool imagined(int fd) const { return imagined_.contains(fd); }

  std::set<int> imagined_;
  // Far above any descriptor the system hands out.
  int nextImagined_ = 1 << 30;
  int imaginedCreations_ = 0;
};

/// The directory part of a native path ("" for the current one).
std::string nativeDirectoryOf(const std::string& path);

}  // namespace bbstime
