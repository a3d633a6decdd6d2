/// ListingCache: a FileSystem that passes every call on to another one. While it keeps
/// listings, each directory is listed once and its names, sorted, are handed out again;
/// a file made through it drops every kept listing, so no lookup misses a name it made.
/// Outside changes to a kept directory go unseen until the keeping ends.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runtime/files/file_system.h"

namespace bbstime {

class ListingCache : public FileSystem {
 public:
  explicit ListingCache(FileSystem& inner) : inner_(inner) {}

  /// From now on, listings are kept (true) or asked of the system each time (false, which
  /// also drops those kept).
  void keepListings(bool keep);

  /// The names in `path` in byte order: a kept listing itself, not a copy, else one
  /// listed afresh. Valid until the next call of this on the cache; nullptr with `error`
  /// set when the listing fails.
  const std::vector<std::string>* sortedNames(const std::string& path, int& error);

  SysResult<int> open(const std::string& path, OpenAccess access, bool create) override;
  SysResult<std::size_t> read(int fd, char* buffer, std::size_t count) override;
  SysResult<std::size_t> write(int fd, const char* data, std::size_t count) override;
  SysResult<std::size_t> writeAt(int fd, const char* data, std::size_t count,
                                 std::int64_t offset) override;
  int reserve(int fd, std::int64_t length) override;
  std::optional<std::int64_t> fileSizeLimit() override;
  SysResult<std::int64_t> seek(int fd, std::int64_t offset, SeekFrom from) override;
  SysResult<FileStatus> fstat(int fd) override;
  int truncate(int fd, std::int64_t length) override;
  int close(int fd) override;
  /// A kept listing is sorted in byte order; a failed one is never kept.
  SysResult<std::vector<std::string>> listDirectory(const std::string& path) override;
  SysResult<FileStatus> stat(const std::string& path) override;
  SysResult<FileStatus> linkStatus(const std::string& path) override;
  int creationRefusal(const std::string& directory) override;
  std::optional<std::string> environment(const std::string& name) override;

 private:
  FileSystem& inner_;
  bool keeping_ = false;
  std::map<std::string, std::vector<std::string>> kept_;
  std::vector<std::string> fresh_;  // sortedNames' listing while none is kept
};

}  // namespace bbstime
