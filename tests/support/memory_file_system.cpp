/*
 * Keeps a tree of nodes in memory and answers file calls with the errno codes a Linux system would
 * use. lookUp() resolves a path from the root; open() ties the node it finds to a numbered
 * descriptor with its own access and position, and reads, writes and seeks then work through that
 * descriptor. Both write calls meet in writeThrough(), which checks access, applies the size limit
 * and records the path. Nodes are shared, so an open descriptor keeps its node even when addFile()
 * puts a new one under the same name.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace bbstime::testing {

namespace {

constexpr std::size_t maxNameLength = 255;
// Linux's PATH_MAX of 4096 counts the closing 0 byte, which a std::string's size does not.
constexpr std::size_t maxPathLength = 4095;
// 0 to 2 belong to the standard streams, so opened files start after them.
constexpr int firstDescriptor = 3;

/// The path as the system sees it: a byte 0 ends it, as it ends a C string.
std::string systemPath(const std::string& path) {
  return path.substr(0, path.find('\0'));
}

// Keeps empty parts: "/a//b" gives "", "a", "", "b", and "" gives one empty part. The result
// therefore has at least one element, which addFile() needs for back().
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // With "<=" a path ending in "/" still yields its last, empty part: for "a/" start reaches 2,
  // the size, and adds "". start then becomes 3 and the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

/// Splits `path` into its directory and its last name ("" when the path ends in "/").
std::pair<std::string, std::string> splitLast(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  // The directory keeps its "/", so "/x" gives "/" and "x", while a bare "x" gives "" as its
  // directory, which lookUpFolder() takes for the root.
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

}  // namespace

MemoryFileSystem::MemoryFileSystem() : root_(std::make_shared<Node>()) {
  root_->directory = true;
}

MemoryFileSystem::Node& MemoryFileSystem::makeDirectories(const std::vector<std::string>& parts) {
  Node* at = root_.get();
  for (const std::string& part : parts) {
    if (part.empty() || part == ".") continue;
    // operator[] puts a null pointer under a new name, which is how a missing entry is told from
    // an existing one. The reference lets the new node land in the map itself.
    auto& entry = at->entries[part];
    if (!entry) {
      entry = std::make_shared<Node>();
      entry->directory = true;
    }
    at = entry.get();
  }
  return *at;
}

void MemoryFileSystem::addFile(const std::string& path, const std::string& content) {
  auto parts = components(path);
  const std::string name = parts.back();
  parts.pop_back();
  auto& entry = makeDirectories(parts).entries[name];
  // A fresh node replaces an existing one instead of changing it, so descriptors opened earlier go
  // on seeing the old content.
  entry = std::make_shared<Node>();
  entry->data = content;
}

void MemoryFileSystem::addDirectory(const std::string& path) {
  makeDirectories(components(path));
}

void MemoryFileSystem::addSpecial(const std::string& path, FileStatus::Kind kind) {
  addFile(path, "");
  lookUp(path).value->kind = kind;
}

// Absolute and relative paths both start at the root, since the empty part before a leading "/" is
// skipped. On failure the node is null and the error says why.
SysResult<std::shared_ptr<MemoryFileSystem::Node>> MemoryFileSystem::lookUp(
    const std::string& rawPath) const {
  const std::string path = systemPath(rawPath);
  if (path.empty()) return {nullptr, ENOENT};
  if (path.size() > maxPathLength) return {nullptr, ENAMETOOLONG};
  // The nodes from the root down to the current one, so ".." only has to drop the last. The root
  // itself stays, which makes "/../a" the same as "/a".
  std::vector<std::shared_ptr<Node>> trail{root_};
  for (const std::string& part : components(path)) {
    if (part.size() > maxNameLength) return {nullptr, ENAMETOOLONG};
    // Tested before "", "." and ".." are handled: for a plain file f, "f/../x" fails with ENOTDIR
    // instead of reaching x.
    if (!trail.back()->directory) return {nullptr, ENOTDIR};
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (trail.size() > 1) trail.pop_back();
      continue;
    }
    const auto found = trail.back()->entries.find(part);
    if (found == trail.back()->entries.end()) return {nullptr, ENOENT};
    trail.push_back(found->second);
  }
  // A final "/" (or "/.") asks for a directory.
  if (!trail.back()->directory && (path.back() == '/' || path.ends_with("/."))) {
    return {nullptr, ENOTDIR};
  }
  return {trail.back(), 0};
}

SysResult<std::shared_ptr<MemoryFileSystem::Node>> MemoryFileSystem::lookUpFolder(
    const std::string& path) const {
  // lookUp() refuses an empty path with ENOENT, but here it stands for the folder of a bare file
  // name.
  if (path.empty()) return {root_, 0};
  return lookUp(path);
}

std::optional<std::string> MemoryFileSystem::content(const std::string& path) const {
  const auto found = lookUp(path);
  if (!found.ok() || found.value->directory) return std::nullopt;
  return found.value->data;
}

bool MemoryFileSystem::isDirectory(const std::string& path) const {
  const auto found = lookUp(path);
  return found.ok() && found.value->directory;
}

// Walks the tree with a list of folders still to visit. The keys carry no leading "/", and empty
// directories leave no entry.
std::map<std::string, std::string> MemoryFileSystem::files() const {
  std::map<std::string, std::string> all;
  std::vector<std::pair<std::string, const Node*>> pending{{"", root_.get()}};
  while (!pending.empty()) {
    // Copied, not bound by reference, because pop_back() destroys the element.
    const auto [prefix, node] = pending.back();
    pending.pop_back();
    for (const auto& [name, child] : node->entries) {
      const std::string path = prefix.empty() ? name : prefix + "/" + name;
      if (child->directory) {
        pending.emplace_back(path, child.get());
      } else {
        all[path] = child->data;
      }
    }
  }
  return all;
}

// The FinalLink argument has no effect, as the tree holds no symbolic links. An existing file
// opened with `create` keeps its content.
SysResult<int> MemoryFileSystem::open(const std::string& rawPath, OpenAccess access, bool create,
                                      FinalLink) {
  const std::string path = systemPath(rawPath);
  auto found = lookUp(path);
  // A missing parent also gives ENOENT, so "no/x" enters this branch too; lookUpFolder("no/") then
  // fails and its error is returned before anything is made.
  if (!found.ok() && found.error == ENOENT && create) {
    const auto [directory, name] = splitLast(path);
    if (name.empty()) return {-1, EISDIR};
    if (name.size() > maxNameLength) return {-1, ENAMETOOLONG};
    const auto parent = lookUpFolder(directory);
    if (!parent.ok()) return {-1, parent.error};
    if (!parent.value->directory) return {-1, ENOTDIR};
    auto made = std::make_shared<Node>();
    parent.value->entries[name] = made;
    found = {made, 0};
  }
  if (!found.ok()) return {-1, found.error};
  // A directory may be opened for reading, which lets fstat() work on it; read() refuses it with
  // EISDIR.
  if (found.value->directory && access != OpenAccess::readOnly) return {-1, EISDIR};
  if (descriptors_.size() >= descriptorLimit_) return {-1, EMFILE};
  // Takes the lowest free number, as POSIX asks: with 3, 4 and 6 open the next is 5.
  int fd = firstDescriptor;
  while (descriptors_.contains(fd)) ++fd;
  descriptors_[fd] = Descriptor{found.value, access, 0, path};
  return {fd, 0};
}

MemoryFileSystem::Descriptor* MemoryFileSystem::descriptor(int fd) {
  const auto found = descriptors_.find(fd);
  return found == descriptors_.end() ? nullptr : &found->second;
}

SysResult<std::size_t> MemoryFileSystem::read(int fd, char* buffer, std::size_t count) {
  Descriptor* open = descriptor(fd);
  if (open == nullptr || open->access == OpenAccess::writeOnly) return {0, EBADF};
  if (open->node->directory) return {0, EISDIR};
  // A special file reads as if at its end.
  if (open->node->kind != FileStatus::Kind::regular) return {0, 0};
  const std::string& data = open->node->data;
  const auto position = static_cast<std::size_t>(open->position);
  // seek() may leave the position beyond the end. This test also keeps the subtraction below from
  // wrapping round.
  if (position >= data.size()) return {0, 0};
  const std::size_t got = std::min(count, data.size() - position);
  data.copy(buffer, got, position);
  open->position += static_cast<std::int64_t>(got);
  return {got, 0};
}

// Leaves the descriptor's position alone: write() moves it afterwards, writeAt() must not.
SysResult<std::size_t> MemoryFileSystem::writeThrough(Descriptor& open, const char* bytes,
                                                      std::size_t count, std::int64_t position) {
  if (open.access == OpenAccess::readOnly) return {0, EBADF};
  // An empty write succeeds even at the size limit and is not recorded.
  if (count == 0) return {0, 0};
  if (fileSizeLimit_) {
    if (position >= *fileSizeLimit_) return {0, EFBIG};
    // A write crossing the limit is cut, not refused: with a limit of 100, 30 bytes at 90 store 10
    // and report 10, and the next write at 100 gets EFBIG.
    count = std::min<std::size_t>(count, static_cast<std::size_t>(*fileSizeLimit_ - position));
  }
  writtenPaths_.push_back(open.path);
  // Special files accept all the bytes and keep none, though the write has been recorded.
  if (open.node->kind != FileStatus::Kind::regular) return {count, 0};
  std::string& data = open.node->data;
  const auto at = static_cast<std::size_t>(position);
  // A gap is filled with zeros: writing 2 bytes at 5 into a file of 3 makes it 7 long, with bytes
  // 3 and 4 zero.
  if (data.size() < at + count) data.resize(at + count, '\0');
  data.replace(at, count, bytes, count);
  return {count, 0};
}

SysResult<std::size_t> MemoryFileSystem::write(int fd, const char* bytes, std::size_t count) {
  Descriptor* open = descriptor(fd);
  if (open == nullptr) return {0, EBADF};
  const auto put = writeThrough(*open, bytes, count, open->position);
  // The value is 0 on an error, so a failed write does not move the position and a cut one moves
  // it by what was stored.
  open->position += static_cast<std::int64_t>(put.value);
  return put;
}

SysResult<std::size_t> MemoryFileSystem::writeAt(int fd, const char* bytes, std::size_t count,
                                                 std::int64_t offset) {
  Descriptor* open = descriptor(fd);
  if (open == nullptr) return {0, EBADF};
  if (offset < 0) return {0, EINVAL};
  if (open->node->kind == FileStatus::Kind::other) return {0, ESPIPE};
  return writeThrough(*open, bytes, count, offset);
}

int MemoryFileSystem::reserve(int fd, std::int64_t length) {
  Descriptor* open = descriptor(fd);
  if (open == nullptr || open->access == OpenAccess::readOnly) return EBADF;
  if (length <= 0) return EINVAL;
  if (open->node->kind == FileStatus::Kind::other) return ESPIPE;
  if (open->node->kind != FileStatus::Kind::regular) return ENODEV;
  // A smaller later request does not shrink the reservation. The data and size stay as they are; a
  // file of 10 bytes with 4096 reserved reports size 10 and 4096 allocated.
  open->node->reserved = std::max(open->node->reserved, length);
  return 0;
}

SysResult<std::int64_t> MemoryFileSystem::seek(int fd, std::int64_t offset, SeekFrom from) {
  Descriptor* open = descriptor(fd);
  if (open == nullptr) return {0, EBADF};
  if (open->node->kind == FileStatus::Kind::other) return {0, ESPIPE};
  std::int64_t base = 0;
  if (from == SeekFrom::current) base = open->position;
  if (from == SeekFrom::end) base = static_cast<std::int64_t>(open->node->data.size());
  // Checked before the position is stored, so a refused seek changes nothing. Beyond the end is
  // allowed: from the end of 10 bytes, -4 gives 6 and 5 gives 15.
  if (base + offset < 0) return {0, EINVAL};
  open->position = base + offset;
  return {open->position, 0};
}

FileStatus MemoryFileSystem::statusOf(const Node& node) {
  FileStatus status;
  status.kind = node.directory ? FileStatus::Kind::directory : node.kind;
  status.size = node.directory ? 4096 : static_cast<std::int64_t>(node.data.size());
  // A node is one file however it is reached, as an inode is.
  status.device = 1;
  // The address tells apart nodes that exist at the same time; a later node may reuse the address
  // of one already freed.
  status.inode = reinterpret_cast<std::uintptr_t>(&node);
  status.allocated = std::max(status.size, node.reserved);
  return status;
}

SysResult<FileSpace> MemoryFileSystem::space(int fd) {
  if (descriptor(fd) == nullptr) return {{}, EBADF};
  return {space_, 0};
}

SysResult<FileStatus> MemoryFileSystem::fstat(int fd) {
  Descriptor* open = descriptor(fd);
  if (open == nullptr) return {{}, EBADF};
  return {statusOf(*open->node), 0};
}

int MemoryFileSystem::truncate(int fd, std::int64_t length) {
  Descriptor* open = descriptor(fd);
  if (open == nullptr) return EBADF;
  if (open->access == OpenAccess::readOnly || open->node->directory || length < 0) return EINVAL;
  if (open->node->kind != FileStatus::Kind::regular) return EINVAL;
  writtenPaths_.push_back(open->path);
  // Growing adds zeros. Positions of open descriptors stay where they were, even past a new,
  // shorter end.
  open->node->data.resize(static_cast<std::size_t>(length), '\0');
  return 0;
}

int MemoryFileSystem::close(int fd) {
  // The number becomes free for the next open(); closing it twice gives EBADF.
  return descriptors_.erase(fd) == 1 ? 0 : EBADF;
}

SysResult<std::vector<ListedEntry>> MemoryFileSystem::listDirectory(const std::string& path) {
  const auto found = lookUpFolder(path);
  if (!found.ok()) return {{}, found.error};
  if (!found.value->directory) return {{}, ENOTDIR};
  std::vector<ListedEntry> entries;
  entries.reserve(found.value->entries.size());
  // Reverse byte order: callers must not count on the order of a listing.
  for (auto it = found.value->entries.rbegin(); it != found.value->entries.rend(); ++it) {
    const FileStatus status = statusOf(*it->second);
    const ListedKind kind = status.kind == FileStatus::Kind::regular     ? ListedKind::regular
                            : status.kind == FileStatus::Kind::directory ? ListedKind::directory
                                                                         : ListedKind::other;
    entries.push_back({it->first, kind});
  }
  return {entries, 0};
}

SysResult<FileStatus> MemoryFileSystem::stat(const std::string& path) {
  const auto found = lookUp(path);
  if (!found.ok()) return {{}, found.error};
  return {statusOf(*found.value), 0};
}

SysResult<FileStatus> MemoryFileSystem::linkStatus(const std::string& path) {
  // Without links in the tree, a path's own status and that of its target are the same.
  return stat(path);
}

int MemoryFileSystem::creationRefusal(const std::string& directory) {
  const auto found = lookUpFolder(directory);
  if (!found.ok()) return found.error;
  return found.value->directory ? 0 : ENOTDIR;
}

int MemoryFileSystem::writeRefusal(const std::string& path) {
  // Nodes carry no permissions, so only a path that cannot be resolved is refused.
  return stat(path).error;
}

std::optional<std::string> MemoryFileSystem::rootOf(char letter) const {
  // The letter is matched exactly as given, upper and lower case being different.
  const auto found = drives_.find(letter);
  if (found == drives_.end()) return std::nullopt;
  return found->second;
}

}  // namespace bbstime::testing
