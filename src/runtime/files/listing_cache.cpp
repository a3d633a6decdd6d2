#include "runtime/files/listing_cache.h"

#include <algorithm>
#include <utility>

namespace bbstime {

void ListingCache::keepListings(bool keep) {
  keeping_ = keep;
  if (!keep) kept_.clear();
}

SysResult<int> ListingCache::open(const std::string& path, OpenAccess access, bool create) {
  auto opened = inner().open(path, access, create);
  // The file may be new: a kept listing of its directory would not hold it.
  if (create && opened.ok()) kept_.clear();
  return opened;
}

SortedListing* ListingCache::sortedListing(const std::string& path, int& error) {
  error = 0;
  if (keeping_) {
    if (const auto found = kept_.find(path); found != kept_.end()) return &found->second;
  }
  auto listing = inner().listEntries(path);
  error = listing.error;
  if (!listing.ok()) return nullptr;
  std::vector<ListedEntry>& entries = listing.value;
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
  SortedListing sorted;
  sorted.names.reserve(entries.size());
  sorted.kinds.reserve(entries.size());
  for (ListedEntry& entry : entries) {
    sorted.names.push_back(std::move(entry.name));
    sorted.kinds.push_back(entry.kind);
  }
  if (keeping_) return &kept_.insert_or_assign(path, std::move(sorted)).first->second;
  fresh_ = std::move(sorted);
  return &fresh_;
}

SysResult<std::vector<std::string>> ListingCache::listDirectory(const std::string& path) {
  if (!keeping_) return inner().listDirectory(path);
  int error = 0;
  const SortedListing* listing = sortedListing(path, error);
  if (listing == nullptr) return {{}, error};
  return {listing->names, 0};
}

}  // namespace bbstime
