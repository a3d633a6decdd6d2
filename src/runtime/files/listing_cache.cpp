/*
 * Listings come from the inner file system, are sorted by name and, while keeping is on, stay in a
 * map under the exact path text asked for. Lookups take the listing itself through sortedListing,
 * while listDirectory copies it out. The case-blind index of a listing is built only when a search
 * first needs it, and lives as long as that listing.
 */
#include "runtime/files/listing_cache.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "runtime/files/dos_path.h"

namespace bbstime {

// For names "B", "a", "b" the forms are "B", "A", "B", so `byUpperCase` becomes 1, 0, 2 and a
// search for "b" returns indexes 0 and 2. The span points into `byUpperCase` and dies with the
// listing.
std::span<const std::uint32_t> SortedListing::namesIgnoringCase(const std::string& name) {
  // Differing sizes mean the index is not built yet; an empty directory has nothing to build.
  if (byUpperCase.size() != names.size()) {
    // Upper-cased once, so that each comparison is a plain one of bytes.
    upperNames.clear();
    upperNames.reserve(names.size());
    bool changed = false;
    for (const std::string& each : names) {
      upperNames.push_back(prepareDosPath(each));
      changed = changed || upperNames.back() != each;
    }
    byUpperCase.resize(names.size());
    std::iota(byUpperCase.begin(), byUpperCase.end(), 0U);
    // Stable: the names are in byte order, and equal upper-cased forms keep it. Names
    // already in upper case, as on most boards, are in that order already.
    if (changed) {
      std::stable_sort(
          byUpperCase.begin(), byUpperCase.end(),
          [&](std::uint32_t a, std::uint32_t b) { return upperNames[a] < upperNames[b]; });
    }
  }
  const std::string upper = prepareDosPath(name);
  struct ByUpperName {
    const std::vector<std::string>& upperNames;
    bool operator()(std::uint32_t a, const std::string& b) const { return upperNames[a] < b; }
    bool operator()(const std::string& a, std::uint32_t b) const { return a < upperNames[b]; }
  };
  const auto [from, to] =
      std::equal_range(byUpperCase.begin(), byUpperCase.end(), upper, ByUpperName{upperNames});
  return {from, to};
}

void ListingCache::keepListings(bool keep) {
  keeping_ = keep;
  if (!keep) kept_.clear();
}

SysResult<int> ListingCache::open(const std::string& path, OpenAccess access, bool create,
                                  FinalLink link) {
  // Success does not tell a new file from an existing one, so either empties `kept_`, and pointers
  // got from sortedListing into it end there.
  auto opened = inner().open(path, access, create, link);
  // The file may be new: a kept listing of its directory would not hold it.
  if (create && opened.ok()) kept_.clear();
  return opened;
}

SortedListing* ListingCache::sortedListing(const std::string& path, int& error) {
  error = 0;
  if (keeping_) {
    if (const auto found = kept_.find(path); found != kept_.end()) return &found->second;
  }
  auto listing = inner().listDirectory(path);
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
  // Map nodes stay put when others are added, so this address holds until the entry is dropped.
  if (keeping_) return &kept_.insert_or_assign(path, std::move(sorted)).first->second;
  fresh_ = std::move(sorted);
  return &fresh_;
}

SysResult<std::vector<ListedEntry>> ListingCache::listDirectory(const std::string& path) {
  // Without keeping, the order is whatever the inner listing gives.
  if (!keeping_) return inner().listDirectory(path);
  int error = 0;
  const SortedListing* listing = sortedListing(path, error);
  if (listing == nullptr) return {{}, error};
  SysResult<std::vector<ListedEntry>> entries;
  entries.value.reserve(listing->names.size());
  for (std::size_t i = 0; i < listing->names.size(); ++i) {
    entries.value.push_back({listing->names[i], listing->kinds[i]});
  }
  return entries;
}

}  // namespace bbstime
