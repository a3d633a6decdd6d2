/// ForwardingFileSystem: a FileSystem that passes every call on to another one. A layer
/// over the file system derives from it and overrides only the calls it changes.
#pragma once

#include "runtime/files/file_system.h"

namespace bbstime {

// Every override hands its arguments to `inner_` and returns the answer unchanged, errno included,
// so layers can be stacked over one another. Calls go downwards only: one that the inner file
// system makes on itself does not pass through a derived layer's overrides.
class ForwardingFileSystem : public FileSystem {
 public:
  // Only a reference is held, so `inner` must outlive this layer. Explicit, so that a plain
  // FileSystem is never wrapped by an implicit conversion.
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  SysResult<int> open(const std::string& path, OpenAccess access, bool create,
                      FinalLink link) override {
    return inner_.open(path, access, create, link);
  }
  SysResult<std::size_t> read(int fd, char* buffer, std::size_t count) override {
    return inner_.read(fd, buffer, count);
  }
  SysResult<std::size_t> write(int fd, const char* data, std::size_t count) override {
    return inner_.write(fd, data, count);
  }
  SysResult<std::size_t> writeAt(int fd, const char* data, std::size_t count,
                                 std::int64_t offset) override {
    return inner_.writeAt(fd, data, count, offset);
  }
  int reserve(int fd, std::int64_t length) override { return inner_.reserve(fd, length); }
  SysResult<std::int64_t> seek(int fd, std::int64_t offset, SeekFrom from) override {
    return inner_.seek(fd, offset, from);
  }
  SysResult<FileStatus> fstat(int fd) override { return inner_.fstat(fd); }
  SysResult<FileSpace> space(int fd) override { return inner_.space(fd); }
  int truncate(int fd, std::int64_t length) override { return inner_.truncate(fd, length); }
  int close(int fd) override { return inner_.close(fd); }
  SysResult<std::vector<ListedEntry>> listDirectory(const std::string& path) override {
    return inner_.listDirectory(path);
  }
  SysResult<FileStatus> stat(const std::string& path) override { return inner_.stat(path); }
  SysResult<FileStatus> linkStatus(const std::string& path) override {
    return inner_.linkStatus(path);
  }
  int creationRefusal(const std::string& directory) override {
    return inner_.creationRefusal(directory);
  }
  int writeRefusal(const std::string& path) override { return inner_.writeRefusal(path); }

 protected:
  // The way down for a derived class: an override that called its own virtual method instead of
  // the one on inner() would enter itself again and never return.
  FileSystem& inner() { return inner_; }

 private:
  FileSystem& inner_;
};

}  // namespace bbstime
