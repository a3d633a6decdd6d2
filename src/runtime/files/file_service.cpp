#include "runtime/files/file_service.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/dos_path.h"
#include "runtime/files/errno_meaning.h"
#include "runtime/files/file_system.h"
#include "runtime/files/name_lookup.h"
#include "runtime/files/open_file.h"
#include "runtime/files/prepared_path.h"
#include "runtime/files/process_facts.h"

namespace bbstime {

namespace {

constexpr int maxRecordLength = 32767;
/// More than the program ever has open at once; the table is made once, so no open
/// allocates room in it.
constexpr std::size_t openFileSlots = 16;

const ByteString missingFolder = "a folder on the way is missing";

/// Raises `code`, telling the log which file and what the system said.
[[noreturn]] void raiseOn(ErrorCode code, const ByteString& path, const ByteString& problem,
                          SourceLocation where) {
  raiseError(code, ErrorContext{path, problem}, where);
}

[[noreturn]] void raiseForErrno(int errnum, const ByteString& path, SourceLocation where,
                                bool inWrite = false) {
  raiseOn(errorCodeForErrno(errnum, inWrite), path, errnoProblem(errnum), where);
}

/// Reads once, trying again only when a signal interrupted the call.
SysResult<std::size_t> readOnce(FileSystem& fileSystem, int handle, char* buffer,
                                std::size_t count) {
  for (;;) {
    auto got = fileSystem.read(handle, buffer, count);
    if (got.error != EINTR) return got;
  }
}

}  // namespace

struct FileService::Table {
  std::vector<OpenFile> slots = std::vector<OpenFile>(openFileSlots);
  std::uint64_t opened = 0;
  std::size_t inUse = 0;  // so that a search stops once it has seen every open file

  OpenFile* find(FileNumber number) {
    std::size_t unseen = inUse;
    for (auto file = slots.begin(); unseen > 0; ++file) {
      if (!file->inUse) continue;
      if (file->number == number) return &*file;
      --unseen;
    }
    return nullptr;
  }
  /// The most recently opened file, or null when none is open.
  OpenFile* newest() {
    // A free slot's openedAt is 0, below every open file's.
    const auto found = std::ranges::max_element(slots, {}, &OpenFile::openedAt);
    return found->inUse ? &*found : nullptr;
  }
  /// A free slot taken for `number`; raises 67 when every slot is in use.
  OpenFile& claim(FileNumber number, const ByteString& path, FileMode mode, int recordLength,
                  SourceLocation where) {
    const auto slot = std::ranges::find(slots, false, &OpenFile::inUse);
    if (slot == slots.end()) raiseOn(error::tooManyFiles, path, "too many open files", where);
    if (mode == FileMode::Input) {
      allocateOrRaise([&] { slot->buffer.resize(static_cast<std::size_t>(recordLength)); }, where);
    }
    slot->number = number;
    slot->path = path;
    slot->mode = mode;
    slot->recordLength = recordLength;
    slot->openedAt = ++opened;
    slot->inUse = true;  // last: nothing before it can leave a half-claimed slot in use
    ++inUse;
    return *slot;
  }
  /// Frees the slot as a fresh one would be: made anew in place, which costs a stamped
  /// copy half what an assignment of a temporary did.
  void release(OpenFile& file) {
    std::destroy_at(&file);
    std::construct_at(&file);
    --inUse;
  }
};

namespace {

/// Binary mode reads byte by byte; Input takes 1 to 32767, else raises 5.
int checkedRecordLength(FileMode mode, int recordLength, const ByteString& path,
                        SourceLocation where) {
  if (mode == FileMode::Binary) return 1;
  if (recordLength < 1 || recordLength > maxRecordLength) {
    raiseOn(error::badArgument, path, {}, where);
  }
  return recordLength;
}

/// Only NULL: exists here, for Input, and it reads as empty; the other devices are absent.
void openDevice(OpenFile& entry, const ByteString& device, SourceLocation where) {
  if (entry.mode == FileMode::Binary) raiseOn(error::wrongFileMode, entry.path, {}, where);
  if (device != "NULL:") raiseOn(error::deviceUnavailable, entry.path, "no such device", where);
  entry.access = OpenAccess::readOnly;
  entry.device = true;
  entry.deviceKnown = true;
  entry.exhausted = true;
}

/// An open, and whether its failure was the creation of a missing file.
struct OpenAttempt {
  int handle = -1;
  int error = 0;
  bool creating = false;
};

/// `creation` is how the creation of a missing file treats a link where the file is.
OpenAttempt openOrCreate(FileSystem& fileSystem, const std::string& path, OpenAccess access,
                         FinalLink link, FinalLink creation) {
  const auto opened = fileSystem.open(path, access, false, link);
  if (opened.ok()) return {opened.value, 0, false};
  if (opened.error != ENOENT) return {-1, opened.error, false};
  const auto created = fileSystem.open(path, access, true, creation);
  if (created.ok()) return {created.value, 0, true};
  return {-1, created.error, true};
}

/// An open that refused to follow a link fails with ELOOP, and a creation where a link
/// is with EEXIST; ELOOP may also be too many links on the way, still a path not found.
void refuseFinalLink(FileSystem& fileSystem, const OpenFile& entry, const std::string& target,
                     int errnum, SourceLocation where) {
  if ((entry.link != FinalLink::refuse || errnum != ELOOP) && errnum != EEXIST) return;
  const auto status = fileSystem.linkStatus(target);
  if (status.ok() && status.value.kind == FileStatus::Kind::symbolicLink) {
    raiseOn(error::accessRefused, entry.path, "is a symbolic link, never followed as root", where);
  }
}

/// Binary: read-write, else write-only, else read-only; a missing file is created (the
/// answer says whether it was). `readWriteRefusal` is the errno of the exact path's
/// refusal, which answered for read-write already, or 0.
bool openBinary(FileSystem& fileSystem, OpenFile& entry, const std::string& target,
                int readWriteRefusal, FinalLink creation, SourceLocation where) {
  OpenAttempt attempt;
  for (const OpenAccess access :
       {OpenAccess::readWrite, OpenAccess::writeOnly, OpenAccess::readOnly}) {
    if (access == OpenAccess::readWrite && readWriteRefusal != 0) continue;
    attempt = openOrCreate(fileSystem, target, access, entry.link, creation);
    if (attempt.error == 0) {
      entry.handle = attempt.handle;
      entry.access = access;
      entry.readWriteRefusal = readWriteRefusal;
      return attempt.creating;
    }
    if (access == OpenAccess::readWrite) readWriteRefusal = attempt.error;
  }
  // A missing file is created, so ENOENT here means its directory is missing.
  if (attempt.creating && attempt.error == ENOENT) {
    raiseOn(error::pathNotFound, entry.path, missingFolder, where);
  }
  refuseFinalLink(fileSystem, entry, target, attempt.error, where);
  // No block or inode left for a new file is the disk full, as in a write.
  const bool diskFull = attempt.error == ENOSPC || attempt.error == EDQUOT;
  raiseForErrno(attempt.error, entry.path, where, attempt.creating && diskFull);
}

/// Input: read-only, and the file must exist.
void openInput(FileSystem& fileSystem, OpenFile& entry, const NativePath& native,
               const SysResult<int>& opened, SourceLocation where) {
  if (!opened.ok()) {
    // A directory the listing could not see into may be the missing part.
    if (opened.error == ENOENT && !native.directory.empty() &&
        fileSystem.stat(native.directory).error == ENOENT) {
      raiseOn(error::pathNotFound, entry.path, missingFolder, where);
    }
    raiseForErrno(opened.error, entry.path, where);
  }
  entry.handle = opened.value;
  entry.access = OpenAccess::readOnly;
}

/// A directory opens read-only on Linux, but it is no file to use; an open for writing
/// cannot have found one.
void refuseDirectory(FileSystem& fileSystem, OpenFile& entry, SourceLocation where) {
  if (entry.access != OpenAccess::readOnly) return;
  const auto status = fileSystem.fstat(entry.handle);
  if (!status.ok()) raiseForErrno(status.error, entry.path, where);
  if (status.value.kind == FileStatus::Kind::directory) raiseForErrno(EISDIR, entry.path, where);
  entry.device = status.value.kind == FileStatus::Kind::characterDevice;
  entry.deviceKnown = true;
}

/// Input's buffer from the file's first byte, where a new descriptor stands already.
void fillBuffer(FileSystem& fileSystem, OpenFile& entry, SourceLocation where) {
  const auto got = readOnce(fileSystem, entry.handle, entry.buffer.data(), entry.buffer.size());
  if (!got.ok()) raiseForErrno(got.error, entry.path, where);
  entry.held = got.value;
  entry.next = 0;
  entry.exhausted = got.value == 0;
}

/// fstat of an open file, noting on the way whether it is a character device.
FileStatus noteStatus(FileSystem& fileSystem, OpenFile& file, SourceLocation where) {
  const auto status = fileSystem.fstat(file.handle);
  if (!status.ok()) raiseForErrno(status.error, file.path, where);
  file.device = status.value.kind == FileStatus::Kind::characterDevice;
  file.deviceKnown = true;
  return status.value;
}

}  // namespace

FileService::FileService(FileSystem& fileSystem, const ProcessFacts& process)
    : fileSystem_(fileSystem),
      process_(process),
      names_(std::make_unique<NameLookup>(fileSystem, process)),
      table_(std::make_unique<Table>()) {}

FileService::~FileService() {
  for (const OpenFile& file : table_->slots) {
    if (file.inUse && file.handle >= 0) fileSystem_.close(file.handle);
  }
}

void FileService::openFile(const ByteString& path, FileMode mode, FileNumber number,
                           int recordLength, SourceLocation where) {
  openFile(PreparedPath(path), mode, number, recordLength, FinalLink::follow, where);
}

void FileService::openFile(const PreparedPath& path, FileMode mode, FileNumber number,
                           int recordLength, FinalLink link, SourceLocation where) {
  if (!path.nameAllowed()) raiseOn(error::badFileName, path.given(), {}, where);
  recordLength = checkedRecordLength(mode, recordLength, path.given(), where);
  if (table_->find(number) != nullptr) raiseOn(error::numberAlreadyOpen, path.given(), {}, where);
  OpenFile& entry = table_->claim(number, path.given(), mode, recordLength, where);
  entry.link = link;
  try {
    if (const auto& device = path.device()) {
      openDevice(entry, *device, where);
    } else {
      openNamedFile(entry, path, where);
      refuseDirectory(fileSystem_, entry, where);
      if (mode == FileMode::Input) fillBuffer(fileSystem_, entry, where);
    }
  } catch (...) {
    // A failed open leaves no entry behind, and nothing of it open.
    if (entry.handle >= 0) fileSystem_.close(entry.handle);
    table_->release(entry);
    throw;
  }
}

const std::string& FileService::exactTarget(const PreparedPath& path, SourceLocation where) {
  if (path.exact().drive == 0) return path.exactNative();
  const NativePath native = exactDosPath(path.exact(), process_);
  if (native.problem == PathProblem::unmappedDrive) {
    const ByteString& prepared = path.prepared();
    raiseOn(error::deviceUnavailable, path.given(),
            "drive " + prepared.substr(0, 2) + " is not mapped (BBSTIME_DRIVE_" +
                prepared.substr(0, 1) + " is not set)",
            where);
  }
  driveTarget_ = native.full();
  return driveTarget_;
}

void FileService::openNamedFile(OpenFile& entry, const PreparedPath& path, SourceLocation where) {
  // An exact match always wins, so a path that opens as prepared needs no directory
  // listing; only a name missing in that form is looked up without regard to case.
  const std::string& exact = exactTarget(path, where);
  const OpenAccess firstAccess =
      entry.mode == FileMode::Binary ? OpenAccess::readWrite : OpenAccess::readOnly;
  const auto direct = fileSystem_.open(exact, firstAccess, false, entry.link);
  if (direct.ok()) {
    entry.handle = direct.value;
    entry.access = firstAccess;
    return;
  }
  refuseFinalLink(fileSystem_, entry, exact, direct.error, where);
  // As root nothing is created through a link, whatever the open may follow.
  const FinalLink creation = process_.privileged() ? FinalLink::refuse : entry.link;
  if (direct.error != ENOENT && direct.error != ENOTDIR) {
    // The name is there as prepared; what refused it answers for read-write too.
    if (entry.mode == FileMode::Binary) {
      if (openBinary(fileSystem_, entry, exact, direct.error, creation, where)) names_->fileMade();
    } else {
      openInput(fileSystem_, entry, NativePath{}, direct, where);
    }
    return;
  }
  const NativePath native = names_->resolve(path.prepared());
  if (native.problem == PathProblem::missingDirectory) {
    raiseOn(error::pathNotFound, entry.path, missingFolder, where);
  }
  if (entry.mode == FileMode::Binary) {
    if (openBinary(fileSystem_, entry, native.full(), 0, creation, where)) names_->fileMade();
  } else {
    openInput(fileSystem_, entry, native,
              fileSystem_.open(native.full(), OpenAccess::readOnly, false, entry.link), where);
  }
}

namespace {

/// One read of at most `size` bytes into `buffer`; a failure raised as a read's.
std::size_t readChecked(FileSystem& fileSystem, const OpenFile& file, char* buffer,
                        std::size_t size, SourceLocation where) {
  const auto got = readOnce(fileSystem, file.handle, buffer, size);
  if (!got.ok()) {
    if (got.error == EBADF && file.access == OpenAccess::writeOnly) {
      raiseOn(error::accessRefused, file.path, "may be written but not read", where);
    }
    raiseForErrno(got.error, file.path, where);
  }
  return got.value;
}

}  // namespace

OpenFile& FileService::fileToRead(FileNumber number, int count, SourceLocation where) {
  OpenFile& file = binaryFile(number, where);
  if (count < 0) raiseOn(error::badArgument, file.path, {}, where);
  requireTextLength(static_cast<std::size_t>(count), where);
  return file;
}

ByteString FileService::readBytes(FileNumber number, int count, SourceLocation where) {
  const OpenFile& file = fileToRead(number, count, where);
  if (count == 0) return {};
  // Read straight into the text: sizing it zeroes the room, which costs less than a copy.
  const auto size = static_cast<std::size_t>(count);
  ByteString text;
  allocateOrRaise([&] { text.resize(size); }, where);
  text.resize(readChecked(fileSystem_, file, text.data(), size, where));
  return text;
}

std::size_t FileService::skipBytes(FileNumber number, int count, SourceLocation where) {
  const OpenFile& file = fileToRead(number, count, where);
  if (count == 0) return 0;
  // The bytes are dropped, so their room is never zeroed (nor touched past what is read).
  const auto size = static_cast<std::size_t>(count);
  std::unique_ptr<char[]> room;
  allocateOrRaise([&] { room = std::make_unique_for_overwrite<char[]>(size); }, where);
  return readChecked(fileSystem_, file, room.get(), size, where);
}

OpenFile& FileService::binaryFile(FileNumber number, SourceLocation where) {
  OpenFile* file = table_->find(number);
  if (file == nullptr) raiseError(error::numberNotOpen, where);
  if (file->mode != FileMode::Binary) raiseOn(error::wrongFileMode, file->path, {}, where);
  return *file;
}

FileStatus FileService::fileStatus(FileNumber number, SourceLocation where) {
  OpenFile* file = table_->find(number);
  if (file == nullptr) raiseError(error::numberNotOpen, where);
  return statusOf(*file, where);
}

FileStatus FileService::statusOf(OpenFile& file, SourceLocation where) {
  if (file.handle < 0) return FileStatus{FileStatus::Kind::characterDevice, 0, 0, 0, 0};
  return noteStatus(fileSystem_, file, where);
}

std::int64_t FileService::fileLength(FileNumber number, SourceLocation where) {
  OpenFile* file = table_->find(number);
  if (file == nullptr) raiseError(error::numberNotOpen, where);
  if (file->deviceKnown && file->device) return 0;
  const FileStatus status = noteStatus(fileSystem_, *file, where);
  if (file->device) return 0;
  // A regular file's status holds its length: one call instead of three seeks.
  if (status.kind == FileStatus::Kind::regular) return status.size;
  const auto noted = fileSystem_.seek(file->handle, 0, SeekFrom::current);
  if (!noted.ok()) raiseForErrno(noted.error, file->path, where);
  const auto end = fileSystem_.seek(file->handle, 0, SeekFrom::end);
  if (!end.ok()) raiseForErrno(end.error, file->path, where);
  const auto back = fileSystem_.seek(file->handle, noted.value, SeekFrom::start);
  if (!back.ok()) raiseForErrno(back.error, file->path, where);
  return end.value;
}

OpenFile& FileService::inputFileWithByte(FileNumber number, SourceLocation where) {
  OpenFile* file = table_->find(number);
  if (file == nullptr) raiseError(error::numberNotOpen, where);
  if (file->mode != FileMode::Input) raiseOn(error::wrongFileMode, file->path, {}, where);
  if (file->next >= file->held && !file->exhausted) fillBuffer(fileSystem_, *file, where);
  return *file;
}

std::optional<std::uint8_t> FileService::peekByte(FileNumber number, SourceLocation where) {
  const OpenFile& file = inputFileWithByte(number, where);
  if (file.next >= file.held) return std::nullopt;
  return static_cast<std::uint8_t>(file.buffer[file.next]);
}

void FileService::takeByte(FileNumber number, SourceLocation where) {
  OpenFile& file = inputFileWithByte(number, where);
  if (file.next < file.held) ++file.next;
}

void FileService::closeFile(FileNumber number, SourceLocation where) {
  OpenFile* file = table_->find(number);
  if (file == nullptr) return;
  const int closed = file->handle < 0 ? 0 : fileSystem_.close(file->handle);
  if (closed == 0) {
    table_->release(*file);
    return;
  }
  // A failed close frees the number too, as Linux frees the descriptor.
  const ByteString path = std::move(file->path);  // for the report
  table_->release(*file);
  raiseForErrno(closed, path, where);
}

void FileService::closeAllFiles(SourceLocation where) {
  while (const OpenFile* newest = table_->newest()) closeFile(newest->number, where);
}

ByteString FileService::pathOf(FileNumber number) const {
  const OpenFile* file = table_->find(number);
  return file == nullptr ? ByteString() : file->path;
}

}  // namespace bbstime
