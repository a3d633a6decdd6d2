#include "runtime/files/copy_writes.h"

#include <cerrno>
#include <utility>

#include "runtime/files/errno_meaning.h"
#include "runtime/files/open_file.h"
#include "runtime/files/process_facts.h"

namespace bbstime {

namespace {

[[noreturn]] void raiseOn(ErrorCode code, const OpenFile& file, const ByteString& problem,
                          SourceLocation where) {
  raiseError(code, ErrorContext{file.path, problem}, where);
}

/// A write refused because the file was opened read-only reports what refused it
/// read-write, not an internal failure: a refusal to write is 75, and anything else
/// (a folder swapped away and back during the open) is told as the open met it.
[[noreturn]] void raiseWriteError(const OpenFile& file, int errnum, SourceLocation where) {
  // ftruncate answers EINVAL where a write answers EBADF.
  if ((errnum == EBADF || errnum == EINVAL) && file.access == OpenAccess::readOnly) {
    errnum = file.readWriteRefusal;
    if (errnum == ENOENT) {
      raiseOn(error::pathNotFound, file, "a folder on the way is missing", where);
    }
    if (errnum == 0 || errnum == EACCES || errnum == EPERM || errnum == EROFS) {
      raiseOn(error::accessRefused, file, "may be read but not written", where);
    }
  }
  raiseOn(errorCodeForErrno(errnum, true), file, errnoProblem(errnum), where);
}

/// Allocates the blocks of bytes [0, length), the file's length unchanged. Where the
/// file or its file system cannot reserve blocks (a device, a pipe, no support), it
/// does nothing.
void reserveBlocks(FileSystem& fileSystem, const OpenFile& file, std::int64_t length,
                   SourceLocation where) {
  if (length <= 0) return;
  for (;;) {
    const int failed = fileSystem.reserve(file.handle, length);
    switch (failed) {
      case 0:
      case EOPNOTSUPP:  // the file system cannot: the write goes on as it would without
      case ENOSYS:
      case ENODEV:  // a device or a pipe: nothing to reserve
      case ESPIPE:
        return;
      case EINTR:
        continue;
      default:
        raiseWriteError(file, failed, where);
    }
  }
}

/// What a rewrite of an open file takes, as requireRewriteSpace found it.
struct RewriteSpace {
  /// Each rewrite takes new blocks, so the free space was compared with it.
  bool copiesOnWrite = false;
  /// Every file of its file system overwrites its own blocks (the file system's type
  /// says so), so asking again for another of them would tell nothing new.
  bool sameForItsFileSystem = false;
};

/// Where the whole of a rewrite of `length` bytes needs new blocks (a file system that
/// copies on write), raises 61 when fewer bytes are free. Where the system cannot tell,
/// it does not.
RewriteSpace requireRewriteSpace(FileSystem& fileSystem, const OpenFile& file, std::int64_t length,
                                 SourceLocation where) {
  auto space = fileSystem.space(file.handle);
  while (space.error == EINTR) space = fileSystem.space(file.handle);
  if (space.error == ENOSYS || space.error == EOPNOTSUPP) return {};
  if (!space.ok()) raiseWriteError(file, space.error, where);
  if (!space.value.copiesOnWrite) return {false, space.value.noFileShares};
  if (space.value.freeBytes < length) {
    raiseOn(error::diskFull, file,
            "too little free space to rewrite it on a file system that copies on write", where);
  }
  return {true, false};
}

}  // namespace

void openBoardFile(FileService& files, const PreparedPath& path, FileNumber number,
                   SourceLocation where) {
  // Another user's own rights bound where a link can lead.
  files.openFile(path, FileMode::Binary, number, 1,
                 files.process().privileged() ? FinalLink::refuse : FinalLink::follow, where);
}

CopyWrites::CopyWrites(FileService& files, FileNumber number, VetNewCopy vetNewCopy)
    : files_(files),
      number_(number),
      vetNewCopy_(std::move(vetNewCopy)),
      sizeLimit_(files.process().fileSizeLimit()) {}

void CopyWrites::write(StampedCopy& copy, const ByteString& content) {
  const auto length = static_cast<std::int64_t>(content.size());
  const SourceLocation where = SourceLocation::current();
  openBoardFile(files_, copy.path, number_);
  OpenFile& file = files_.binaryFile(number_, where);
  // What was opened, not what a name led to before: the copy may have been replaced.
  const FileStatus status = files_.statusOf(file, where);
  const FileIdentity identity = identityOf(status);
  // The file reserved last passed this.
  if (identity != copy.reserved) vetNewCopy_(copy.path.given(), status);
  // Only regular files are limited; the write itself would be cut short there.
  if (sizeLimit_ && length > *sizeLimit_ && status.kind == FileStatus::Kind::regular) {
    raiseOn(error::diskFull, file, "the write would pass the file-size limit", where);
  }
  if (identity.known) {
    reserve(copy, file, identity, status, length);
    // Where every rewrite takes new blocks, the free figure may promise room that data
    // cannot have (btrfs), and a write can stop part way. The copy's own bytes go first:
    // stopped there, they leave it as it was; once in, their blocks take the new bytes.
    if (copy.copiesOnWrite && file.access == OpenAccess::readWrite) {
      writeOver(files_, file, files_.readBytes(number_, static_cast<int>(length)), where);
    }
  }
  writeOver(files_, file, content, where);
  files_.closeFile(number_);
}

void CopyWrites::reserve(StampedCopy& copy, const OpenFile& file, const FileIdentity& identity,
                         const FileStatus& status, std::int64_t length) {
  // Asked again for a copy that is another file than the one reserved last (deleted and
  // made anew) or that lost blocks (made sparse). Where every rewrite takes new blocks,
  // the free space must hold the whole copy each time.
  FileSystem& fileSystem = files_.fileSystem();
  const SourceLocation where = SourceLocation::current();
  if (identity != copy.reserved || status.allocated < length) {
    reserveBlocks(fileSystem, file, length, where);
    bool copiesOnWrite = false;
    if (inPlaceDevice_ != identity.device) {
      const RewriteSpace space = requireRewriteSpace(fileSystem, file, length, where);
      copiesOnWrite = space.copiesOnWrite;
      if (space.sameForItsFileSystem) inPlaceDevice_ = identity.device;
    }
    // Marked only once both passed: a copy refused for want of space is asked again.
    copy.reserved = identity;
    copy.copiesOnWrite = copiesOnWrite;
  } else if (copy.copiesOnWrite) {
    requireRewriteSpace(fileSystem, file, length, where);
  }
}

void CopyWrites::writeFromStart(FileService& files, FileNumber number, const ByteString& data,
                                SourceLocation where) {
  writeOver(files, files.binaryFile(number, where), data, where);
}

void CopyWrites::writeOver(FileService& files, OpenFile& file, const ByteString& data,
                           SourceLocation where) {
  FileSystem& fileSystem = files.fileSystem();
  if (data.empty()) {
    // A character device has no end to cut.
    if (!file.deviceKnown) files.statusOf(file, where);
    if (file.device) return;
    if (const int cut = fileSystem.truncate(file.handle, 0); cut != 0) {
      raiseWriteError(file, cut, where);
    }
    return;
  }
  std::size_t done = 0;
  bool positioned = true;
  while (done < data.size()) {
    const char* next = data.data() + done;
    const std::size_t left = data.size() - done;
    const auto put =
        positioned ? fileSystem.writeAt(file.handle, next, left, static_cast<std::int64_t>(done))
                   : fileSystem.write(file.handle, next, left);
    if (put.error == ESPIPE && positioned && done == 0) {
      positioned = false;
      continue;
    }
    if (put.error == EINTR) continue;
    if (!put.ok()) raiseWriteError(file, put.error, where);
    if (put.value == 0) raiseOn(error::diskFull, file, "no space left on device", where);
    done += put.value;
  }
}

}  // namespace bbstime
