#include "runtime/files/listing_cache.h"

#include <algorithm>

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

const std::vector<std::string>* ListingCache::sortedNames(const std::string& path, int& error) {
  error = 0;
  if (keeping_) {
    if (const auto found = kept_.find(path); found != kept_.end()) return &found->second;
  }
  auto listing = inner().listDirectory(path);
  error = listing.error;
  if (!listing.ok()) return nullptr;
  std::sort(listing.value.begin(), listing.value.end());
  if (keeping_) return &kept_.emplace(path, std::move(listing.value)).first->second;
  fresh_ = std::move(listing.value);
  return &fresh_;
}

SysResult<std::vector<std::string>> ListingCache::listDirectory(const std::string& path) {
  if (!keeping_) return inner().listDirectory(path);
  int error = 0;
  const std::vector<std::string>* names = sortedNames(path, error);
  if (names == nullptr) return {{}, error};
  return {*names, 0};
}

}  // namespace bbstime
