/// FileSystem: every system call the file service makes, behind one interface so tests
/// can put a double in its place. Calls never throw and never raise: each reports its
/// failure as the errno of the call (0 for success); nothing else of the system is hidden.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bbstime {

/// A value or the errno that prevented it; `value` is meaningful only when error == 0.
template <class T>
struct SysResult {
  T value{};
  int error = 0;
  bool ok() const { return error == 0; }
};

struct FileStatus {
  enum class Kind { regular, directory, characterDevice, symbolicLink, other };
  Kind kind = Kind::other;
  std::int64_t size = 0;
  /// Together they name the file: two paths with equal ones lead to the same file.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  /// Bytes of disk the file holds (blocks allocated), which a sparse file has fewer of.
  std::int64_t allocated = 0;
};

/// Which file a path led to when it was opened; none (not known) for what is no regular
/// file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool known = false;
  bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity identityOf(const FileStatus& status) {
  if (status.kind != FileStatus::Kind::regular) return {};
  return {status.device, status.inode, true};
}

/// What a directory listing says of an entry's kind. Most Linux file systems tell it,
/// some do not (unknown), and a symbolic link's says nothing of where the link leads.
enum class ListedKind { unknown, regular, directory, symbolicLink, other };

struct ListedEntry {
  std::string name;
  ListedKind kind = ListedKind::unknown;
};

/// What the file system under an open file can promise a rewrite of it.
struct FileSpace {
  /// An overwrite takes new blocks (the file system copies on write, or the file shares
  /// its blocks with another), so allocated blocks promise nothing.
  bool copiesOnWrite = false;
  /// Bytes this process may still take.
  std::int64_t freeBytes = 0;
  /// No file of this file system can share its blocks (its type says so): every other
  /// file there overwrites its own blocks too.
  bool noFileShares = false;
};

/// Whether an open may follow a symbolic link that is the path's last component.
enum class FinalLink { follow, refuse };

/// What an open asks for. The real file system adds to every open: close-on-exec, never the
/// controlling terminal, and no waiting on a FIFO or a device.
enum class OpenAccess { readOnly, writeOnly, readWrite };

/// Where a seek counts from.
enum class SeekFrom { start, current, end };

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// open(2); with `create`, a missing file is made (permissions 0666 less the umask).
  /// FinalLink::refuse fails with ELOOP where the last component is a symbolic link, and
  /// a creation with EEXIST where anything is there already (O_EXCL).
  virtual SysResult<int> open(const std::string& path, OpenAccess access, bool create,
                              FinalLink link) = 0;
  virtual SysResult<std::size_t> read(int fd, char* buffer, std::size_t count) = 0;
  virtual SysResult<std::size_t> write(int fd, const char* data, std::size_t count) = 0;
  /// pwrite(2): at `offset`, the file position left where it was.
  virtual SysResult<std::size_t> writeAt(int fd, const char* data, std::size_t count,
                                         std::int64_t offset) = 0;
  /// fallocate(2) with FALLOC_FL_KEEP_SIZE over bytes [0, length): blocks allocated, the
  /// length unchanged; 0 or errno.
  virtual int reserve(int fd, std::int64_t length) = 0;
  /// lseek(2); the new position.
  virtual SysResult<std::int64_t> seek(int fd, std::int64_t offset, SeekFrom from) = 0;
  virtual SysResult<FileStatus> fstat(int fd) = 0;
  /// fstatfs(2) of an open file's file system, and whether the file shares blocks (FIEMAP).
  virtual SysResult<FileSpace> space(int fd) = 0;
  /// ftruncate(2); 0 or errno.
  virtual int truncate(int fd, std::int64_t length) = 0;
  /// close(2); 0 or errno.
  virtual int close(int fd) = 0;
  /// The entries of a directory ("" is the current one), without "." and "..", unordered,
  /// each with its kind as the listing says.
  virtual SysResult<std::vector<ListedEntry>> listDirectory(const std::string& path) = 0;
  /// stat(2): symbolic links are followed.
  virtual SysResult<FileStatus> stat(const std::string& path) = 0;
  /// lstat(2): a symbolic link is reported as one.
  virtual SysResult<FileStatus> linkStatus(const std::string& path) = 0;
  /// Whether a file could be created in `directory` ("" is the current one) by this
  /// process, without creating one: 0 or the errno a creation would meet.
  virtual int creationRefusal(const std::string& directory) = 0;
  /// Whether this process could write the existing file `path`, without opening it: 0
  /// or the errno an open for writing would meet (EROFS on a read-only mount).
  virtual int writeRefusal(const std::string& path) = 0;
};

}  // namespace bbstime
