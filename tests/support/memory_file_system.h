/// MemoryFileSystem: a FileSystem held wholly in memory, for fuzzers and tests that run
/// the program many thousands of times. It keeps files (any bytes), directories, open
/// descriptors with their positions and access, listings and stat as Linux gives them
/// for a local disk, with the errno Linux gives for each misuse. One tree holds every
/// path: a relative path starts at the root, and so does an absolute one. It notes the
/// path of every write and cut it performs, so a test can tell which files were touched.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/files/file_system.h"
#include "runtime/files/process_facts.h"

namespace bbstime::testing {

class MemoryFileSystem : public FileSystem, public ProcessFacts {
 public:
  MemoryFileSystem();

  /// Writes `content` to the file `path`, making the directories on the way.
  void addFile(const std::string& path, const std::string& content);
  /// Makes the directory `path` and those on the way.
  void addDirectory(const std::string& path);
  /// A node that is neither a file nor a directory (a device, a FIFO): it opens, reads
  /// as empty and swallows writes, as /dev/null does.
  void addSpecial(const std::string& path, FileStatus::Kind kind);
  /// Drive `letter` leads to `root` (it is its own ProcessFacts, for a FileService over it).
  void mapDrive(char letter, const std::string& root) { drives_[letter] = root; }
  /// Opens beyond this many descriptors fail with EMFILE.
  void setDescriptorLimit(std::size_t limit) { descriptorLimit_ = limit; }
  /// A file-size limit as `ulimit -f` sets it: a write stops there, and one that would
  /// start there fails with EFBIG.
  void setFileSizeLimit(std::optional<std::int64_t> limit) { fileSizeLimit_ = limit; }

  /// The content of a file, or nullopt when `path` names no file.
  std::optional<std::string> content(const std::string& path) const;
  bool isDirectory(const std::string& path) const;
  /// Every file by its full path ("DIR/NAME"), in byte order.
  std::map<std::string, std::string> files() const;
  std::size_t openDescriptors() const { return descriptors_.size(); }
  /// The path each write or cut was made through, in order, one entry per call.
  const std::vector<std::string>& writtenPaths() const { return writtenPaths_; }

  SysResult<int> open(const std::string& path, OpenAccess access, bool create,
                      FinalLink link) override;
  SysResult<std::size_t> read(int fd, char* buffer, std::size_t count) override;
  SysResult<std::size_t> write(int fd, const char* data, std::size_t count) override;
  SysResult<std::size_t> writeAt(int fd, const char* data, std::size_t count,
                                 std::int64_t offset) override;
  /// Nothing to allocate in memory: 0 for a file open for writing.
  int reserve(int fd, std::int64_t length) override;
  std::optional<std::int64_t> fileSizeLimit() const override { return fileSizeLimit_; }
  SysResult<std::int64_t> seek(int fd, std::int64_t offset, SeekFrom from) override;
  SysResult<FileStatus> fstat(int fd) override;
  /// As setSpace says; no copying on write and plenty free unless set.
  SysResult<FileSpace> space(int fd) override;
  bool privileged() const override { return privileged_; }
  void setSpace(FileSpace space) { space_ = space; }
  /// Whether the process is to seem to run as root (links are never followed here).
  void setPrivileged(bool privileged) { privileged_ = privileged; }
  int truncate(int fd, std::int64_t length) override;
  int close(int fd) override;
  /// Each kind as Linux lists it for a local disk: never unknown, there are no links.
  SysResult<std::vector<ListedEntry>> listDirectory(const std::string& path) override;
  SysResult<FileStatus> stat(const std::string& path) override;
  /// There are no symbolic links here, so the same as stat.
  SysResult<FileStatus> linkStatus(const std::string& path) override;
  /// 0 for an existing directory (every creation is allowed), else ENOENT or ENOTDIR.
  int creationRefusal(const std::string& directory) override;
  /// Every file may be written here: 0 for an existing node, else the lookup's errno.
  int writeRefusal(const std::string& path) override;
  std::optional<std::string> rootOf(char letter) const override;

 private:
  struct Node {
    bool directory = false;
    FileStatus::Kind kind = FileStatus::Kind::regular;     // of a node that is no directory
    std::string data;                                      // files only
    std::int64_t reserved = 0;                             // bytes reserve() allocated
    std::map<std::string, std::shared_ptr<Node>> entries;  // directories only
  };
  struct Descriptor {
    std::shared_ptr<Node> node;
    OpenAccess access = OpenAccess::readOnly;
    std::int64_t position = 0;
    std::string path;  // as opened
  };
  /// The node `path` names, or the errno of the lookup (ENOENT, ENOTDIR).
  SysResult<std::shared_ptr<Node>> lookUp(const std::string& path) const;
  /// The same for a folder's name as the file service gives it: "" is the current folder.
  SysResult<std::shared_ptr<Node>> lookUpFolder(const std::string& path) const;
  Node& makeDirectories(const std::vector<std::string>& components);
  Descriptor* descriptor(int fd);
  /// Writes at `position` of an open file: what write and writeAt share.
  SysResult<std::size_t> writeThrough(Descriptor& open, const char* data, std::size_t count,
                                      std::int64_t position);
  static FileStatus statusOf(const Node& node);

  std::shared_ptr<Node> root_;
  std::map<int, Descriptor> descriptors_;
  std::map<char, std::string> drives_;
  std::vector<std::string> writtenPaths_;
  std::size_t descriptorLimit_ = 1000;
  std::optional<std::int64_t> fileSizeLimit_;
  FileSpace space_{false, std::int64_t{1} << 40};
  bool privileged_ = false;
};

}  // namespace bbstime::testing
