/// ListingCache: a layer over a FileSystem that passes every call on. While it keeps
/// listings, each directory is listed once and its names, sorted, are handed out again;
/// a file made through it drops every kept listing, so no lookup misses a name it made.
/// Outside changes to a kept directory go unseen until the keeping ends.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "runtime/files/forwarding_file_system.h"

namespace bbstime {

/// A directory's names in byte order, each with the kind its listing gave it.
struct SortedListing {
  std::vector<std::string> names;
  std::vector<ListedKind> kinds;  // of names[i]
  /// A stat of a name in it has succeeded since it was listed, so it can be searched.
  bool searchable = false;
  /// Searches by a name with no wildcard made in it so far.
  int searchesByName = 0;
  /// The indexes of `names` in the order of their upper-cased forms, equal ones in byte
  /// order, and those forms (a to z as A to Z): made by the search that asks them (see
  /// namesIgnoringCase).
  std::vector<std::uint32_t> byUpperCase;
  std::vector<std::string> upperNames;  // of names[i]

  /// The indexes of the names equal to `name` without regard to case, in byte order.
  /// Sorts `byUpperCase` on the first call.
  std::span<const std::uint32_t> namesIgnoringCase(const std::string& name);
};

class ListingCache : public ForwardingFileSystem {
 public:
  explicit ListingCache(FileSystem& inner) : ForwardingFileSystem(inner) {}

  /// From now on, listings are kept (true) or asked of the system each time (false, which
  /// also drops those kept).
  void keepListings(bool keep);

  /// The listing of `path`: a kept one itself, not a copy, else one listed afresh. Valid
  /// until the next call of this on the cache; nullptr with `error` set when the listing
  /// fails. Its `searchable` may be set by the caller, and is kept with it.
  SortedListing* sortedListing(const std::string& path, int& error);

  SysResult<int> open(const std::string& path, OpenAccess access, bool create,
                      FinalLink link) override;
  /// A kept listing is sorted in byte order; a failed one is never kept.
  SysResult<std::vector<ListedEntry>> listDirectory(const std::string& path) override;

 private:
  bool keeping_ = false;
  std::map<std::string, SortedListing> kept_;
  SortedListing fresh_;  // sortedListing's answer while none is kept
};

}  // namespace bbstime
