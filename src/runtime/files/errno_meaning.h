/// What a failed system call's errno means to the program: the ErrorCode it raises and
/// a few words for the log line, from one table. No locale is asked.
#pragma once

#include "runtime/byte_string.h"
#include "runtime/errors.h"

namespace bbstime {

/// The ErrorCode for a failed system call's errno. `inWrite`: the call was a write, where
/// a full disk (ENOSPC, EDQUOT, EFBIG) means fewer bytes written than given.
ErrorCode errorCodeForErrno(int errnum, bool inWrite = false);
/// A failed call's errno in a few words, for the log line; "system error N" for one the
/// table does not name.
ByteString errnoProblem(int errnum);

}  // namespace bbstime
