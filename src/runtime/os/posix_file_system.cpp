#include "runtime/os/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace bbstime {
namespace {

FileStatus::Kind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileStatus::Kind::regular;
  if (S_ISDIR(mode)) return FileStatus::Kind::directory;
  if (S_ISCHR(mode)) return FileStatus::Kind::characterDevice;
  if (S_ISLNK(mode)) return FileStatus::Kind::symbolicLink;
  return FileStatus::Kind::other;
}

FileStatus fileStatusOf(const struct stat& info) {
  FileStatus status;
  status.kind = kindOf(info.st_mode);
  status.size = static_cast<std::int64_t>(info.st_size);
  status.device = static_cast<std::uint64_t>(info.st_dev);
  status.inode = static_cast<std::uint64_t>(info.st_ino);
  status.allocated = static_cast<std::int64_t>(info.st_blocks) * 512;  // st_blocks counts 512s
  return status;
}

ListedKind listedKindOf(unsigned char type) {
  switch (type) {
    case DT_UNKNOWN:
      return ListedKind::unknown;
    case DT_REG:
      return ListedKind::regular;
    case DT_DIR:
      return ListedKind::directory;
    case DT_LNK:
      return ListedKind::symbolicLink;
    default:
      return ListedKind::other;
  }
}

int accessFlags(OpenAccess access) {
  switch (access) {
    case OpenAccess::readWrite:
      return O_RDWR;
    case OpenAccess::writeOnly:
      return O_WRONLY;
    case OpenAccess::readOnly:
      break;
  }
  return O_RDONLY;
}

int whenceOf(SeekFrom from) {
  switch (from) {
    case SeekFrom::current:
      return SEEK_CUR;
    case SeekFrom::end:
      return SEEK_END;
    case SeekFrom::start:
      break;
  }
  return SEEK_SET;
}

// Regular files ignore O_NONBLOCK; a FIFO or device in place of a screen file then fails
// with EAGAIN instead of hanging the program.
constexpr int everyOpen = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
constexpr mode_t createdFileMode = 0666;  // the umask decides, as for any new file

}  // namespace

PosixFileSystem::PosixFileSystem() : root_(::geteuid() == 0) {}

SysResult<int> PosixFileSystem::open(const std::string& path, OpenAccess access, bool create,
                                     FinalLink link) {
  const int refuse = link == FinalLink::refuse ? O_NOFOLLOW | (create ? O_EXCL : 0) : 0;
  const int flags = accessFlags(access) | everyOpen | (create ? O_CREAT : 0) | refuse;
  const int fd = ::open(path.c_str(), flags, createdFileMode);
  if (fd < 0) return {-1, errno};
  return {fd, 0};
}

SysResult<std::size_t> PosixFileSystem::read(int fd, char* buffer, std::size_t count) {
  const ssize_t got = ::read(fd, buffer, count);
  if (got < 0) return {0, errno};
  return {static_cast<std::size_t>(got), 0};
}

SysResult<std::size_t> PosixFileSystem::write(int fd, const char* data, std::size_t count) {
  const ssize_t put = ::write(fd, data, count);
  if (put < 0) return {0, errno};
  return {static_cast<std::size_t>(put), 0};
}

SysResult<std::size_t> PosixFileSystem::writeAt(int fd, const char* data, std::size_t count,
                                                std::int64_t offset) {
  const ssize_t put = ::pwrite(fd, data, count, static_cast<off_t>(offset));
  if (put < 0) return {0, errno};
  return {static_cast<std::size_t>(put), 0};
}

int PosixFileSystem::reserve(int fd, std::int64_t length) {
  return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

SysResult<std::int64_t> PosixFileSystem::seek(int fd, std::int64_t offset, SeekFrom from) {
  const off_t position = ::lseek(fd, static_cast<off_t>(offset), whenceOf(from));
  if (position < 0) return {0, errno};
  return {static_cast<std::int64_t>(position), 0};
}

SysResult<FileStatus> PosixFileSystem::fstat(int fd) {
  // No time stamps asked: a stamp read makes the kernel keep the next write's to the
  // nanosecond, which costs that write an inode update each time.
  struct statx info;  // NOLINT(cppcoreguidelines-pro-type-member-init): statx fills it
  constexpr unsigned int wanted = STATX_TYPE | STATX_SIZE | STATX_INO | STATX_BLOCKS;
  if (::statx(fd, "", AT_EMPTY_PATH, wanted, &info) != 0) {
    if (errno != ENOSYS) return {{}, errno};
    struct stat old {};
    if (::fstat(fd, &old) != 0) return {{}, errno};
    return {fileStatusOf(old), 0};
  }
  FileStatus status;
  status.kind = kindOf(info.stx_mode);
  status.size = static_cast<std::int64_t>(info.stx_size);
  status.device = makedev(info.stx_dev_major, info.stx_dev_minor);
  status.inode = info.stx_ino;
  status.allocated = static_cast<std::int64_t>(info.stx_blocks) * 512;  // counts 512s
  return {status, 0};
}

namespace {

/// Whether some of the file's blocks are shared with another file (a reflinked copy): a
/// write there takes new blocks, which fallocate did not reserve. No answer is no.
bool sharesExtents(int fd) {
  constexpr std::size_t extentsAsked = 32;  // a screen of 32000 bytes has a few at most
  alignas(struct fiemap)
      std::array<char, sizeof(struct fiemap) + extentsAsked * sizeof(struct fiemap_extent)>
          room{};
  auto* map = reinterpret_cast<struct fiemap*>(room.data());
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_extent_count = extentsAsked;
  if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) return false;
  const std::size_t found = std::min<std::size_t>(map->fm_mapped_extents, extentsAsked);
  for (std::size_t i = 0; i < found; ++i) {
    if ((map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) != 0) return true;
  }
  return false;
}

}  // namespace

SysResult<FileSpace> PosixFileSystem::space(int fd) {
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return {{}, errno};
  FileSpace space;
  // These file systems put every overwrite in new blocks, so fallocate reserves nothing
  // for a rewrite of extents already allocated.
  constexpr std::array<decltype(info.f_type), 3> copyOnWrite = {
      0x9123683E,  // btrfs
      0xCA451A4E,  // bcachefs
      0x2FC12FC1,  // zfs
  };
  // These never share a block between two files, so no extent map need be asked.
  constexpr std::array<decltype(info.f_type), 2> neverShared = {
      0xEF53,      // ext2, ext3, ext4
      0x01021994,  // tmpfs
  };
  space.noFileShares = std::ranges::find(neverShared, info.f_type) != neverShared.end();
  space.copiesOnWrite = std::ranges::find(copyOnWrite, info.f_type) != copyOnWrite.end() ||
                        (!space.noFileShares && sharesExtents(fd));
  // Root may take the blocks kept back for it.
  const auto blocks = root_ ? info.f_bfree : info.f_bavail;
  // The counts are in fragments; f_bsize is only the best size to transfer.
  const auto unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  space.freeBytes = static_cast<std::int64_t>(blocks) * static_cast<std::int64_t>(unit);
  return {space, 0};
}

int PosixFileSystem::truncate(int fd, std::int64_t length) {
  return ::ftruncate(fd, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

int PosixFileSystem::close(int fd) {
  // Linux releases the descriptor even when close reports EINTR.
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

SysResult<std::vector<ListedEntry>> PosixFileSystem::listDirectory(const std::string& path) {
  DIR* directory = ::opendir(path.empty() ? "." : path.c_str());
  if (directory == nullptr) return {{}, errno};
  SysResult<std::vector<ListedEntry>> result;
  errno = 0;
  while (const dirent* entry = ::readdir(directory)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      result.value.push_back({entry->d_name, listedKindOf(entry->d_type)});
    }
    errno = 0;
  }
  result.error = errno;
  ::closedir(directory);
  return result;
}

SysResult<FileStatus> PosixFileSystem::stat(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {{}, errno};
  return {fileStatusOf(info), 0};
}

SysResult<FileStatus> PosixFileSystem::linkStatus(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {{}, errno};
  return {fileStatusOf(info), 0};
}

int PosixFileSystem::creationRefusal(const std::string& directory) {
  // The effective ids decide a creation, as they decide the open that would make it.
  const char* place = directory.empty() ? "." : directory.c_str();
  return ::faccessat(AT_FDCWD, place, W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int PosixFileSystem::writeRefusal(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

PosixProcessFacts::PosixProcessFacts() : root_(::geteuid() == 0) {}

std::optional<std::string> PosixProcessFacts::rootOf(char letter) const {
  const std::string name = std::string("BBSTIME_DRIVE_") + letter;
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::int64_t> PosixProcessFacts::fileSizeLimit() const {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(limit.rlim_cur);
}

}  // namespace bbstime
