/// FaultyFileSystem: a FileSystem that passes every call on to another one, except the
/// calls a test has chosen to fail with a chosen errno (or, for writes, to cut short).
/// Calls of each kind are counted from 1 since construction, and so are all calls
/// together.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/files/forwarding_file_system.h"

namespace bbstime::testing {

enum class SysCall {
  open,
  read,
  write,
  reserve,
  seek,
  fstat,
  truncate,
  close,
  listDirectory,
  stat,
  linkStatus,
  creationRefusal,
  writeRefusal,
  space,
  count
};

class FaultyFileSystem : public ForwardingFileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

  /// Calls number nth .. nth + times - 1 of `call` fail with `errnum` and are not passed on.
  void failCall(SysCall call, int nth, int errnum, int times = 1);
  /// The next `times` calls of `call` fail with `errnum`.
  void failNext(SysCall call, int errnum, int times = 1);
  /// The nth write passes on at most `bytes` bytes.
  void shortWrite(int nth, std::size_t bytes);
  /// Calls nth .. nth + times - 1 of all kinds together fail with `errnum`.
  void failAnyCall(int nth, int errnum, int times = 1);
  /// How many calls of `call` have been made so far.
  int calls(SysCall call) const { return counts_[static_cast<std::size_t>(call)]; }
  /// Every call so far, in order.
  const std::vector<SysCall>& history() const { return history_; }
  /// The access of the last open that succeeded: what a file the service holds was granted.
  std::optional<OpenAccess> lastOpenAccess() const { return lastAccess_; }

  SysResult<int> open(const std::string& path, OpenAccess access, bool create,
                      FinalLink link) override;
  SysResult<std::size_t> read(int fd, char* buffer, std::size_t count) override;
  SysResult<std::size_t> write(int fd, const char* data, std::size_t count) override;
  /// Counted, failed and cut short as a write: both are "the nth write".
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
  /// Counts the call; the errno it is to fail with, or 0 to pass it on.
  int injected(SysCall call);
  /// `count`, or less when a short write is set for the write being made.
  std::size_t cutShort(std::size_t count) const;

  std::array<int, static_cast<std::size_t>(SysCall::count)> counts_{};
  std::map<std::pair<SysCall, int>, int> faults_;
  std::map<int, int> anyFaults_;
  std::vector<SysCall> history_;
  std::map<int, std::size_t> shortWrites_;
  std::optional<OpenAccess> lastAccess_;
};

}  // namespace bbstime::testing
