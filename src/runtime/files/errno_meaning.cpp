#include "runtime/files/errno_meaning.h"

#include <cerrno>
#include <string>

namespace bbstime {

namespace {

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

}  // namespace

ErrorCode errorCodeForErrno(int errnum, bool inWrite) {
  return errnoMeaning(errnum, inWrite).code;
}

ByteString errnoProblem(int errnum) {
  const char* words = errnoMeaning(errnum, false).words;
  return words != nullptr ? ByteString(words) : "system error " + std::to_string(errnum);
}

}  // namespace bbstime
