#include "runtime/files/errno_meaning.h"

#include <cerrno>
#include <string>

namespace bbstime {

namespace {

/// What a failed call's errno means here: the ErrorCode it raises and a few words for
/// the log line (no locale is asked). `words` is null where the system's number is told.
struct ErrnoMeaning {
  int errnum;
  ErrorCode code;
  const char* words;
  /// A full disk: 61 in a write, where it means fewer bytes written than given; else 75.
  bool fullDisk = false;
};

constexpr ErrnoMeaning errnoMeanings[] = {
    {EAGAIN, error::lockedOrReadOnly, "resource temporarily unavailable"},
    {EWOULDBLOCK, error::lockedOrReadOnly, "resource temporarily unavailable"},
    {ENOENT, error::fileNotFound, "no such file"},
    {ENOTDIR, error::pathNotFound, "a part of the path is not a folder"},
    {ENAMETOOLONG, error::pathNotFound, "name too long"},
    {ELOOP, error::pathNotFound, "too many levels of symbolic links"},
    {EMFILE, error::tooManyFiles, "too many open files"},
    {ENFILE, error::tooManyFiles, "too many open files"},
    {EACCES, error::accessRefused, "permission denied"},
    {EPERM, error::accessRefused, "permission denied"},
    {EISDIR, error::accessRefused, "is a folder"},
    {EINVAL, error::accessRefused, "invalid argument"},
    {EBADF, error::internalFailure, "bad file descriptor"},
    {ENOMEM, error::outOfMemory, "out of memory"},
    {ENXIO, error::deviceUnavailable, "no such device"},
    {ENODEV, error::deviceUnavailable, "no such device"},
    {EXDEV, error::renameAcrossDevices, nullptr},
    {EROFS, error::lockedOrReadOnly, "read-only file system"},
    {ETXTBSY, error::lockedOrReadOnly, "text file busy"},
    {EBUSY, error::lockedOrReadOnly, "device or resource busy"},
    {EIO, error::mediaFailure, "input/output error"},
    {ENOSPC, error::diskFull, "no space left on device", true},
    {EDQUOT, error::diskFull, "disk quota exceeded", true},
    {EFBIG, error::diskFull, "file too large", true},
    {ESPIPE, error::accessRefused, "not a file one can seek in"},
};

ErrnoMeaning errnoMeaning(int errnum, bool inWrite) {
  for (ErrnoMeaning meaning : errnoMeanings) {
    if (meaning.errnum != errnum) continue;
    if (meaning.fullDisk && !inWrite) meaning.code = error::accessRefused;
    return meaning;
  }
  return {errnum, error::accessRefused, nullptr};
}

}  // namespace

ErrorCode errorCodeForErrno(int errnum, bool inWrite) {
  return errnoMeaning(errnum, inWrite).code;
}

ByteString errnoProblem(int errnum) {
  const char* words = errnoMeaning(errnum, false).words;
  return words != nullptr ? ByteString(words) : "system error " + std::to_string(errnum);
}

}  // namespace bbstime
