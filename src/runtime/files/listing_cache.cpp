#include "runtime/files/listing_cache.h"

#include <algorithm>

namespace bbstime {

void ListingCache::keepListings(bool keep) {
  keeping_ = keep;
  if (!keep) kept_.clear();
}

SysResult<int> ListingCache::open(const std::string& path, OpenAccess access, bool create) {
  auto opened = inner_.open(path, access, create);
  // The file may be new: a kept listing of its directory would not hold it.
  if (create && opened.ok()) kept_.clear();
  return opened;
}

SysResult<std::size_t> ListingCache::read(int fd, char* buffer, std::size_t count) {
  return inner_.read(fd, buffer, count);
}

SysResult<std::size_t> ListingCache::write(int fd, const char* data, std::size_t count) {
  return inner_.write(fd, data, count);
}

SysResult<std::size_t> ListingCache::writeAt(int fd, const char* data, std::size_t count,
                                             std::int64_t offset) {
  return inner_.writeAt(fd, data, count, offset);
}

int ListingCache::reserve(int fd, std::int64_t length) {
  return inner_.reserve(fd, length);
}

std::optional<std::int64_t> ListingCache::fileSizeLimit() {
  return inner_.fileSizeLimit();
}

SysResult<std::int64_t> ListingCache::seek(int fd, std::int64_t offset, SeekFrom from) {
  return inner_.seek(fd, offset, from);
}

SysResult<FileStatus> ListingCache::fstat(int fd) {
  return inner_.fstat(fd);
}

int ListingCache::truncate(int fd, std::int64_t length) {
  return inner_.truncate(fd, length);
}

int ListingCache::close(int fd) {
  return inner_.close(fd);
}

const std::vector<std::string>* ListingCache::sortedNames(const std::string& path, int& error) {
  error = 0;
  if (keeping_) {
    if (const auto found = kept_.find(path); found != kept_.end()) return &found->second;
  }
  auto listing = inner_.listDirectory(path);
  error = listing.error;
  if (!listing.ok()) return nullptr;
  std::sort(listing.value.begin(), listing.value.end());
  if (keeping_) return &kept_.emplace(path, std::move(listing.value)).first->second;
  fresh_ = std::move(listing.value);
  return &fresh_;
}

SysResult<std::vector<std::string>> ListingCache::listDirectory(const std::string& path) {
  if (!keeping_) return inner_.listDirectory(path);
  int error = 0;
  const std::vector<std::string>* names = sortedNames(path, error);
  if (names == nullptr) return {{}, error};
  return {*names, 0};
}

SysResult<FileStatus> ListingCache::stat(const std::string& path) {
  return inner_.stat(path);
}

SysResult<FileStatus> ListingCache::linkStatus(const std::string& path) {
  return inner_.linkStatus(path);
}

int ListingCache::creationRefusal(const std::string& directory) {
  return inner_.creationRefusal(directory);
}

std::optional<std::string> ListingCache::environment(const std::string& name) {
  return inner_.environment(name);
}

}  // namespace bbstime
