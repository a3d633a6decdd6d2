/// ListingCache: a layer over a FileSystem that passes every call on. While it keeps
/// listings, each directory is listed once and its names, sorted, are handed out again;
/// a file made through it drops every kept listing, so no lookup misses a name it made.
/// Outside changes to a kept directory go unseen until the keeping ends.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "runtime/files/forwarding_file_system.h"

namespace bbstime {

class ListingCache : public ForwardingFileSystem {
 public:
  explicit ListingCache(FileSystem& inner) : ForwardingFileSystem(inner) {}

  /// From now on, listings are kept (true) or asked of the system each time (false, which
  /// also drops those kept).
  void keepListings(bool keep);

  /// The names in `path` in byte order: a kept listing itself, not a copy, else one
  /// listed afresh. Valid until the next call of this on the cache; nullptr with `error`
  /// set when the listing fails.
  const std::vector<std::string>* sortedNames(const std::string& path, int& error);

  SysResult<int> open(const std::string& path, OpenAccess access, bool create) override;
  /// A kept listing is sorted in byte order; a failed one is never kept.
  SysResult<std::vector<std::string>> listDirectory(const std::string& path) override;

 private:
  bool keeping_ = false;
  std::map<std::string, std::vector<std::string>> kept_;
  std::vector<std::string> fresh_;  // sortedNames' listing while none is kept
};

}  // namespace bbstime
