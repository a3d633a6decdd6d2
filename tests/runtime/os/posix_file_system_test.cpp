#include "runtime/os/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bbstime {
namespace {

/// What space() says of a new file of 4096 bytes in a scratch folder under `root`, next to
/// what statvfs says of that file system; empty when `root` is not there.
struct SpaceSeen {
  bool made = false;
  SysResult<FileSpace> space;
  std::int64_t freeForRoot = 0;
  std::int64_t freeForOthers = 0;
  bool neverShares = false;  // tmpfs or ext2/3/4, which share no block between files
};

SpaceSeen spaceUnder(const std::filesystem::path& root) {
  SpaceSeen seen;
  std::string pattern = (root / "bbstime-space-XXXXXX").string();
  if (!std::filesystem::is_directory(root) || ::mkdtemp(pattern.data()) == nullptr) return seen;
  const std::filesystem::path file = std::filesystem::path(pattern) / "COPY.SCR";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    const std::string block(4096, 'x');
    if (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
      PosixFileSystem fileSystem;
      seen.space = fileSystem.space(fd);
      struct statvfs info {};
      if (::fstatvfs(fd, &info) == 0) {
        seen.freeForRoot = static_cast<std::int64_t>(info.f_bfree * info.f_frsize);
        seen.freeForOthers = static_cast<std::int64_t>(info.f_bavail * info.f_frsize);
        seen.made = true;
      }
      struct statfs kind {};
      seen.neverShares =
          ::fstatfs(fd, &kind) == 0 && (kind.f_type == 0x01021994 || kind.f_type == 0xEF53);
    }
    ::close(fd);
  }
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return seen;
}

// A file of its own on tmpfs or ext4 shares no block, so a rewrite takes no new one; the
// free space is what the system says this user may take.
TEST(PosixFileSystem, APlainFileOnTmpfsOrTheScratchDiskDoesNotCopyOnWrite) {
  for (const char* root : {"/dev/shm", "/tmp"}) {
    SCOPED_TRACE(root);
    const SpaceSeen seen = spaceUnder(root);
    if (!seen.made) continue;
    ASSERT_TRUE(seen.space.ok()) << seen.space.error;
    const std::int64_t expected = ::geteuid() == 0 ? seen.freeForRoot : seen.freeForOthers;
    // Other processes write meanwhile: the figures agree to within a few megabytes.
    EXPECT_NEAR(static_cast<double>(seen.space.value.freeBytes), static_cast<double>(expected),
                64.0 * 1024 * 1024);
    if (seen.neverShares) {
      EXPECT_FALSE(seen.space.value.copiesOnWrite);
    }
  }
}

TEST(PosixProcessFacts, RootIsAskedOnceAndAnsweredAlike) {
  const PosixProcessFacts process;
  EXPECT_EQ(process.privileged(), ::geteuid() == 0);
  EXPECT_EQ(process.privileged(), process.privileged());
}

}  // namespace
}  // namespace bbstime
