/// Shared set-up of the screen-file tests: the scratch files with every call that
/// reached the system logged, and a way to catch a raised code.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "runtime/errors.h"
#include "runtime/files/file_service.h"
#include "screens/templates.h"
#include "support/faulty_file_system.h"
#include "support/raised.h"
#include "support/scratch_files.h"

namespace bbstime::testing {

/// Passes every call on (with the faults a test sets) and logs, by path, the opens,
/// reads, length look-ups, writes and closes that reached the system.
class LoggingFileSystem : public FaultyFileSystem {
 public:
  using FaultyFileSystem::FaultyFileSystem;

  SysResult<int> open(const std::string& path, OpenAccess access, bool create,
                      FinalLink link) override {
    const auto opened = FaultyFileSystem::open(path, access, create, link);
    if (opened.ok()) {
      pathOf_[opened.value] = path;
      note("open " + path);
    }
    return opened;
  }
  SysResult<std::size_t> read(int fd, char* buffer, std::size_t count) override {
    note("read " + pathOf_[fd]);
    return FaultyFileSystem::read(fd, buffer, count);
  }
  SysResult<std::size_t> write(int fd, const char* data, std::size_t count) override {
    note("write " + pathOf_[fd]);
    return FaultyFileSystem::write(fd, data, count);
  }
  SysResult<std::size_t> writeAt(int fd, const char* data, std::size_t count,
                                 std::int64_t offset) override {
    note("write " + pathOf_[fd]);
    return FaultyFileSystem::writeAt(fd, data, count, offset);
  }
  int reserve(int fd, std::int64_t length) override {
    note("reserve " + pathOf_[fd]);
    return FaultyFileSystem::reserve(fd, length);
  }
  SysResult<FileStatus> fstat(int fd) override {
    note("length " + pathOf_[fd]);
    return FaultyFileSystem::fstat(fd);
  }
  SysResult<FileSpace> space(int fd) override {
    note("space " + pathOf_[fd]);
    if (spaceAnswer) return {*spaceAnswer, 0};
    return FaultyFileSystem::space(fd);
  }

  /// What every space call answers, in place of the real file system's, when set.
  std::optional<FileSpace> spaceAnswer;
  int close(int fd) override {
    note("close " + pathOf_[fd]);
    pathOf_.erase(fd);
    return FaultyFileSystem::close(fd);
  }

  /// The log so far; a call repeated at once on the same file (a read in pieces) counts once.
  std::vector<std::string> log;

 private:
  void note(const std::string& entry) {
    if (log.empty() || log.back() != entry) log.push_back(entry);
  }
  std::map<int, std::string> pathOf_;
};

class ScreenFilesTest : public ::testing::Test, protected ScratchFilesOver<LoggingFileSystem> {
 protected:
  Settings settingsFor(const ByteString& prefix, std::vector<ByteString> names) const {
    Settings settings;
    settings.outputPrefix = prefix;
    settings.timeFormat = "12";
    settings.interval = "ONE";
    settings.templateNames = std::move(names);
    return settings;
  }
};

/// `length` bytes of filler that holds no placeholder, different at each position.
inline ByteString filler(std::size_t length, char first = 'a') {
  ByteString text(length, ' ');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(first + i % 23);
  return text;
}

}  // namespace bbstime::testing
