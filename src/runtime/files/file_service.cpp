#include "runtime/files/file_service.h"

#include <cerrno>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/dos_path.h"
#include "runtime/files/file_system.h"

namespace bbstime {

struct OpenFile {
  FileNumber number = 0;
  ByteString path;  // as the caller named it, for the log line of a failure
  int handle = -1;  // -1 for a device with no descriptor behind it
  FileMode mode = FileMode::Binary;
  AccessMode access = AccessMode::ReadWrite;
  int recordLength = 1;
  bool device = false;
  bool deviceKnown = false;  // asked of the system only when first needed
  std::vector<char> buffer;  // Input only: the stretch read last
  std::size_t held = 0;
  std::size_t next = 0;
  bool exhausted = false;
};

struct FileService::Table {
  std::list<OpenFile> files;  // the most recently opened at the front
  std::list<OpenFile> spare;  // entries of closed files, so that an update allocates none

  /// A new entry at the front, taken from the spare ones when there is one.
  OpenFile& add() {
    if (spare.empty()) {
      files.emplace_front();
    } else {
      files.splice(files.begin(), spare, spare.begin());
    }
    return files.front();
  }

  OpenFile* find(FileNumber number) {
    for (OpenFile& file : files) {
      if (file.number == number) return &file;
    }
    return nullptr;
  }
  const OpenFile* find(FileNumber number) const {
    for (const OpenFile& file : files) {
      if (file.number == number) return &file;
    }
    return nullptr;
  }
  void remove(const OpenFile* entry) {
    for (auto it = files.begin(); it != files.end(); ++it) {
      if (&*it == entry) {
        *it = OpenFile{};
        spare.splice(spare.begin(), files, it);
        return;
      }
    }
  }
};

namespace {

constexpr int maxRecordLength = 32767;

OpenAccess openAccess(AccessMode access) {
  switch (access) {
    case AccessMode::ReadWrite:
      return OpenAccess::readWrite;
    case AccessMode::WriteOnly:
      return OpenAccess::writeOnly;
    case AccessMode::ReadOnly:
      break;
  }
  return OpenAccess::readOnly;
}

/// A failed open: the errno and whether the failure was the creation of a missing file.
struct OpenAttempt {
  int handle = -1;
  int error = 0;
  bool creating = false;
};

OpenAttempt openOrCreate(FileSystem& fileSystem, const std::string& path, AccessMode access) {
  const auto opened = fileSystem.open(path, openAccess(access), false);
  if (opened.ok()) return {opened.value, 0, false};
  if (opened.error != ENOENT) return {-1, opened.error, false};
  const auto created = fileSystem.open(path, openAccess(access), true);
  if (created.ok()) return {created.value, 0, true};
  return {-1, created.error, true};
}

/// Reads once, trying again only when a signal interrupted the call.
SysResult<std::size_t> readOnce(FileSystem& fileSystem, int handle, char* buffer,
                                std::size_t count) {
  for (;;) {
    auto got = fileSystem.read(handle, buffer, count);
    if (got.error != EINTR) return got;
  }
}

/// What a failed call's errno means here: the ErrorCode it raises and a few words for
/// the log line (no locale is asked). `words` is null where the system's number is told.
struct ErrnoMeaning {
  ErrorCode code;
  const char* words;
};

/// `inWrite`: the call was a write, where a full disk (ENOSPC, EDQUOT, EFBIG) means fewer
/// bytes written than given.
ErrnoMeaning errnoMeaning(int errnum, bool inWrite) {
  if (errnum == EAGAIN || errnum == EWOULDBLOCK) {
    return {error::permissionDenied, "resource temporarily unavailable"};
  }
  const ErrorCode fullDisk = inWrite ? error::diskFull : error::accessRefused;
  switch (errnum) {
    case ENOENT:
      return {error::fileNotFound, "no such file"};
    case ENOTDIR:
      return {error::pathNotFound, "a part of the path is not a folder"};
    case ENAMETOOLONG:
      return {error::pathNotFound, "name too long"};
    case ELOOP:
      return {error::pathNotFound, "too many levels of symbolic links"};
    case EMFILE:
    case ENFILE:
      return {error::tooManyFiles, "too many open files"};
    case EACCES:
    case EPERM:
      return {error::accessRefused, "permission denied"};
    case EISDIR:
      return {error::accessRefused, "is a folder"};
    case EINVAL:
      return {error::accessRefused, "invalid argument"};
    case EBADF:
      return {error::internalFailure, "bad file descriptor"};
    case ENOMEM:
      return {error::outOfMemory, "out of memory"};
    case ENXIO:
    case ENODEV:
      return {error::deviceUnavailable, "no such device"};
    case EXDEV:
      return {error::renameAcrossDevices, nullptr};
    case EROFS:
      return {error::permissionDenied, "read-only file system"};
    case ETXTBSY:
      return {error::permissionDenied, "text file busy"};
    case EBUSY:
      return {error::permissionDenied, "device or resource busy"};
    case EIO:
      return {error::mediaFailure, "input/output error"};
    case ENOSPC:
      return {fullDisk, "no space left on device"};
    case EDQUOT:
      return {fullDisk, "disk quota exceeded"};
    case EFBIG:
      return {fullDisk, "file too large"};
    case ESPIPE:
      return {error::accessRefused, "not a file one can seek in"};
    default:
      return {error::accessRefused, nullptr};
  }
}

/// A failed call's errno in a few words, for the log line.
ByteString errnoProblem(int errnum) {
  const char* words = errnoMeaning(errnum, false).words;
  return words != nullptr ? ByteString(words) : "system error " + std::to_string(errnum);
}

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

}  // namespace

ErrorCode errorCodeForErrno(int errnum, bool inWrite) {
  return errnoMeaning(errnum, inWrite).code;
}

namespace {

/// fstat of an open file, noting on the way whether it is a character device.
FileStatus statusOf(FileSystem& fileSystem, OpenFile& file, SourceLocation where) {
  const auto status = fileSystem.fstat(file.handle);
  if (!status.ok()) raiseForErrno(status.error, file.path, where);
  file.device = status.value.kind == FileStatus::Kind::characterDevice;
  file.deviceKnown = true;
  return status.value;
}

/// A character device has no length and no end to cut. Updates only write, so the
/// question waits until a length or a cut needs it.
bool isCharacterDevice(FileSystem& fileSystem, OpenFile& file, SourceLocation where) {
  if (!file.deviceKnown) statusOf(fileSystem, file, where);
  return file.device;
}

}  // namespace

FileService::FileService(FileSystem& fileSystem, const DriveMap& drives)
    : listings_(fileSystem),
      fileSystem_(listings_),
      drives_(drives),
      table_(std::make_unique<Table>()) {}

FileService::~FileService() {
  for (const OpenFile& file : table_->files) {
    if (file.handle >= 0) fileSystem_.close(file.handle);
  }
}

void FileService::openFile(const ByteString& path, FileMode mode, FileNumber number,
                           int recordLength, SourceLocation where) {
  const ByteString prepared = prepareDosPath(path);
  // A byte 0 would end the path early on the way to the system, naming another file.
  if (prepared.empty() || prepared.find_first_of(ByteString("*?\0", 3)) != ByteString::npos) {
    raiseOn(error::badFileName, path, {}, where);
  }
  if (mode == FileMode::Binary) recordLength = 1;
  if (recordLength < 1 || recordLength > maxRecordLength) {
    raiseOn(error::badArgument, path, {}, where);
  }
  if (table_->find(number) != nullptr) raiseOn(error::numberAlreadyOpen, path, {}, where);

  OpenFile* entry = allocateOrRaise(
      [&] {
        OpenFile& fresh = table_->add();
        if (mode == FileMode::Input) {
          try {
            fresh.buffer.resize(static_cast<std::size_t>(recordLength));
          } catch (...) {
            table_->remove(&fresh);
            throw;
          }
        }
        return &fresh;
      },
      where);
  entry->number = number;
  entry->path = path;
  entry->mode = mode;
  entry->recordLength = recordLength;

  // Leaves no entry behind for a failed open.
  auto fail = [&](ErrorCode code, const ByteString& problem = {}) {
    if (entry->handle >= 0) fileSystem_.close(entry->handle);
    table_->remove(entry);
    raiseOn(code, path, problem, where);
  };
  auto failForErrno = [&](int errnum) { fail(errorCodeForErrno(errnum), errnoProblem(errnum)); };

  if (devicePrefixOf(prepared)) {
    if (mode == FileMode::Binary) fail(error::wrongFileMode);
    // Only NULL: exists here, and it reads as empty; the other devices are absent.
    if (*devicePrefixOf(prepared) != "NULL:") fail(error::deviceUnavailable, "no such device");
    entry->access = AccessMode::ReadOnly;
    entry->device = true;
    entry->deviceKnown = true;
    entry->exhausted = true;
    return;
  }

  // An exact match always wins, so a path that opens as prepared needs no directory
  // listing; only a name missing in that form is looked up without regard to case.
  NativePath native = exactDosPath(fileSystem_, drives_, prepared);
  if (native.problem == PathProblem::unmappedDrive) {
    fail(error::deviceUnavailable, "drive " + prepared.substr(0, 2) +
                                       " is not mapped (BBSTIME_DRIVE_" + prepared.substr(0, 1) +
                                       " is not set)");
  }
  const AccessMode firstAccess =
      mode == FileMode::Binary ? AccessMode::ReadWrite : AccessMode::ReadOnly;
  const auto direct = fileSystem_.open(native.full(), openAccess(firstAccess), false);
  const bool missingAsPrepared = direct.error == ENOENT || direct.error == ENOTDIR;
  if (direct.ok()) {
    entry->handle = direct.value;
    entry->access = firstAccess;
  } else if (missingAsPrepared) {
    native = resolveDosPath(fileSystem_, drives_, prepared);
    if (native.problem == PathProblem::missingDirectory) fail(error::pathNotFound, missingFolder);
  }
  const std::string target = native.full();

  if (entry->handle >= 0) {
    // Opened as prepared.
  } else if (mode == FileMode::Binary) {
    OpenAttempt attempt{-1, direct.error, false};
    for (AccessMode access : {AccessMode::ReadWrite, AccessMode::WriteOnly, AccessMode::ReadOnly}) {
      // The exact path's refusal already answered for ReadWrite.
      if (access == AccessMode::ReadWrite && !missingAsPrepared) continue;
      attempt = openOrCreate(fileSystem_, target, access);
      if (attempt.error == 0) {
        entry->handle = attempt.handle;
        entry->access = access;
        break;
      }
    }
    if (attempt.error != 0) {
      // A missing file is created, so ENOENT here means its directory is missing.
      if (attempt.creating && attempt.error == ENOENT) fail(error::pathNotFound, missingFolder);
      failForErrno(attempt.error);
    }
  } else {
    const auto opened =
        missingAsPrepared ? fileSystem_.open(target, OpenAccess::readOnly, false) : direct;
    if (!opened.ok()) {
      // A directory the listing could not see into may be the missing part.
      if (opened.error == ENOENT && !native.directory.empty() &&
          fileSystem_.stat(native.directory).error == ENOENT) {
        fail(error::pathNotFound, missingFolder);
      }
      failForErrno(opened.error);
    }
    entry->handle = opened.value;
    entry->access = AccessMode::ReadOnly;
  }

  // A directory opens read-only on Linux, but it is no file to use; an open for
  // writing cannot have found one.
  if (entry->access == AccessMode::ReadOnly) {
    const auto status = fileSystem_.fstat(entry->handle);
    if (!status.ok()) failForErrno(status.error);
    if (status.value.kind == FileStatus::Kind::directory) failForErrno(EISDIR);
    entry->device = status.value.kind == FileStatus::Kind::characterDevice;
    entry->deviceKnown = true;
  }

  // A new descriptor stands at byte 0 already.
  if (mode == FileMode::Input) {
    const auto got =
        readOnce(fileSystem_, entry->handle, entry->buffer.data(), entry->buffer.size());
    if (!got.ok()) failForErrno(got.error);
    entry->held = got.value;
    entry->exhausted = got.value == 0;
  }
}

ByteString FileService::readBytes(FileNumber number, int count, SourceLocation where) {
  OpenFile* file = table_->find(number);
  if (file == nullptr) raiseError(error::numberNotOpen, where);
  if (file->mode != FileMode::Binary) raiseOn(error::wrongFileMode, file->path, {}, where);
  if (count < 0) raiseOn(error::badArgument, file->path, {}, where);
  requireTextLength(static_cast<std::size_t>(count), where);
  if (count == 0) return {};
  // Read into scratch space first: a text sized to `count` would zero the bytes the read
  // then overwrites, and keep that room however little the file holds.
  const auto size = static_cast<std::size_t>(count);
  std::unique_ptr<char[]> scratch;
  allocateOrRaise([&] { scratch = std::make_unique_for_overwrite<char[]>(size); }, where);
  const auto got = readOnce(fileSystem_, file->handle, scratch.get(), size);
  if (!got.ok()) {
    if (got.error == EBADF && file->access == AccessMode::WriteOnly) {
      raiseOn(error::accessRefused, file->path, "may be written but not read", where);
    }
    raiseForErrno(got.error, file->path, where);
  }
  return allocateOrRaise([&] { return ByteString(scratch.get(), got.value); }, where);
}

namespace {

/// A write refused because the file was opened read-only reports as a refusal, not as an
/// internal failure.
[[noreturn]] void raiseWriteError(const OpenFile& file, int errnum, SourceLocation where) {
  if (errnum == EBADF && file.access == AccessMode::ReadOnly) {
    raiseOn(error::accessRefused, file.path, "may be read but not written", where);
  }
  raiseForErrno(errnum, file.path, where, true);
}

/// All of `data`, a short write continued where it stopped and EINTR retried: from byte
/// `from` by positioned writes, or at the current position when `from` is nullopt. A file
/// with no positions (a pipe, a terminal) takes plain writes. 61 once the disk takes no more.
void writeAll(FileSystem& fileSystem, const OpenFile& file, const ByteString& data,
              std::optional<std::int64_t> from, SourceLocation where) {
  std::size_t done = 0;
  while (done < data.size()) {
    const char* next = data.data() + done;
    const std::size_t left = data.size() - done;
    const auto put =
        from ? fileSystem.writeAt(file.handle, next, left, *from + static_cast<std::int64_t>(done))
             : fileSystem.write(file.handle, next, left);
    if (put.error == ESPIPE && from && done == 0) {
      from.reset();
      continue;
    }
    if (put.error == EINTR) continue;
    if (!put.ok()) raiseWriteError(file, put.error, where);
    if (put.value == 0) raiseOn(error::diskFull, file.path, "no space left on device", where);
    done += put.value;
  }
}

}  // namespace

OpenFile& FileService::binaryFile(FileNumber number, SourceLocation where) {
  OpenFile* file = table_->find(number);
  if (file == nullptr) raiseError(error::numberNotOpen, where);
  if (file->mode != FileMode::Binary) raiseOn(error::wrongFileMode, file->path, {}, where);
  return *file;
}

void FileService::writeBytes(FileNumber number, const ByteString& data, SourceLocation where) {
  OpenFile& file = binaryFile(number, where);
  if (data.empty()) {
    if (isCharacterDevice(fileSystem_, file, where)) return;
    const auto position = fileSystem_.seek(file.handle, 0, SeekFrom::current);
    if (!position.ok()) raiseWriteError(file, position.error, where);
    if (const int cut = fileSystem_.truncate(file.handle, position.value); cut != 0) {
      raiseWriteError(file, cut, where);
    }
    return;
  }
  writeAll(fileSystem_, file, data, std::nullopt, where);
}

void FileService::writeFromStart(FileNumber number, const ByteString& data, SourceLocation where) {
  OpenFile& file = binaryFile(number, where);
  if (data.empty()) {
    if (isCharacterDevice(fileSystem_, file, where)) return;
    if (const int cut = fileSystem_.truncate(file.handle, 0); cut != 0) {
      raiseWriteError(file, cut, where);
    }
    return;
  }
  writeAll(fileSystem_, file, data, 0, where);
}

std::optional<std::int64_t> FileService::fileSizeLimit() {
  return fileSystem_.fileSizeLimit();
}

void FileService::requireWithinLimit(FileNumber number, std::int64_t length,
                                     std::optional<std::int64_t> limit, SourceLocation where) {
  OpenFile& file = binaryFile(number, where);
  if (!limit || length <= *limit) return;
  // Asked only past the limit, so an update under no limit costs no call.
  const auto status = fileSystem_.fstat(file.handle);
  if (!status.ok()) raiseForErrno(status.error, file.path, where);
  if (status.value.kind == FileStatus::Kind::regular) {
    raiseOn(error::diskFull, file.path, "the write would pass the file-size limit", where);
  }
}

void FileService::reserveBlocks(FileNumber number, std::int64_t length, SourceLocation where) {
  OpenFile& file = binaryFile(number, where);
  if (length <= 0) return;
  for (;;) {
    const int failed = fileSystem_.reserve(file.handle, length);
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

std::int32_t FileService::fileLength(FileNumber number, SourceLocation where) {
  OpenFile* file = table_->find(number);
  if (file == nullptr) raiseError(error::numberNotOpen, where);
  if (file->deviceKnown && file->device) return 0;
  const FileStatus status = statusOf(fileSystem_, *file, where);
  if (file->device) return 0;
  // A regular file's status holds its length: one call instead of three seeks.
  if (status.kind == FileStatus::Kind::regular) return static_cast<std::int32_t>(status.size);
  const auto noted = fileSystem_.seek(file->handle, 0, SeekFrom::current);
  if (!noted.ok()) raiseForErrno(noted.error, file->path, where);
  const auto end = fileSystem_.seek(file->handle, 0, SeekFrom::end);
  if (!end.ok()) raiseForErrno(end.error, file->path, where);
  const auto back = fileSystem_.seek(file->handle, noted.value, SeekFrom::start);
  if (!back.ok()) raiseForErrno(back.error, file->path, where);
  return static_cast<std::int32_t>(end.value);
}

std::optional<std::uint8_t> FileService::peekByte(FileNumber number, SourceLocation where) {
  OpenFile* file = table_->find(number);
  if (file == nullptr) raiseError(error::numberNotOpen, where);
  if (file->mode != FileMode::Input) raiseOn(error::wrongFileMode, file->path, {}, where);
  if (file->next >= file->held && !file->exhausted) {
    const auto got = readOnce(fileSystem_, file->handle, file->buffer.data(), file->buffer.size());
    if (!got.ok()) raiseForErrno(got.error, file->path, where);
    file->held = got.value;
    file->next = 0;
    file->exhausted = got.value == 0;
  }
  if (file->next >= file->held) return std::nullopt;
  return static_cast<std::uint8_t>(file->buffer[file->next]);
}

void FileService::takeByte(FileNumber number, SourceLocation where) {
  if (peekByte(number, where)) ++table_->find(number)->next;
}

void FileService::closeFile(FileNumber number, SourceLocation where) {
  OpenFile* file = table_->find(number);
  if (file == nullptr) return;
  const int handle = file->handle;
  const ByteString path = std::move(file->path);
  table_->remove(file);
  if (handle < 0) return;
  if (const int closed = fileSystem_.close(handle); closed != 0) raiseForErrno(closed, path, where);
}

void FileService::closeAllFiles(SourceLocation where) {
  while (!table_->files.empty()) closeFile(table_->files.front().number, where);
}

bool FileService::isOpen(FileNumber number) const {
  return table_->find(number) != nullptr;
}

ByteString FileService::pathOf(FileNumber number) const {
  const OpenFile* file = table_->find(number);
  return file == nullptr ? ByteString() : file->path;
}

std::optional<AccessMode> FileService::accessOf(FileNumber number) const {
  const OpenFile* file = table_->find(number);
  if (file == nullptr) return std::nullopt;
  return file->access;
}

namespace {

/// A search told that a path is not there, or not visible to this user, finds no plain
/// file there. Any other failure means the system could not answer, and a name that
/// may well be there must not be dropped unseen.
void requireAnswer(int errnum, SourceLocation where) {
  switch (errnum) {
    case 0:
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EACCES:
    case EPERM:
      return;
    default:
      raiseError(errorCodeForErrno(errnum), where);
  }
}

}  // namespace

ByteString FileService::findFirstPlainFile(const ByteString& pattern, SourceLocation where) {
  ByteString prepared = prepareDosPath(pattern);
  if (prepared.empty()) return {};
  const char last = prepared.back();
  if (isDosSeparator(last) || last == ':') prepared += "*.*";
  const NativePath place = locateDosPath(fileSystem_, drives_, prepared);
  if (place.problem != PathProblem::none || place.name.empty()) return {};
  // Straight from the cache: a search per listed name must not copy the listing each time.
  int listError = 0;
  const std::vector<std::string>* names = listings_.sortedNames(place.directory, listError);
  while (listError == EINTR) names = listings_.sortedNames(place.directory, listError);
  requireAnswer(listError, where);
  if (names == nullptr) return {};
  for (const std::string& name : *names) {
    if (name.starts_with('.') || !matchesNamePattern(place.name, name)) continue;
    const std::string path = joinNative(place.directory, name);
    auto status = fileSystem_.stat(path);
    while (status.error == EINTR) status = fileSystem_.stat(path);
    requireAnswer(status.error, where);
    if (status.ok() && status.value.kind == FileStatus::Kind::regular) return name;
  }
  return {};
}

}  // namespace bbstime
