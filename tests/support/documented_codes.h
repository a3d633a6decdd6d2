/// The ErrorCodes a run may end with besides 0 and 1: the exit statuses README and the
/// manual page list. A test that ends a run some other way has found a fault.
#pragma once

#include <set>

#include "runtime/errors.h"

namespace bbstime {

inline const std::set<int> documentedCodes = {
    error::outOfMemory,         error::tooManyTexts,    error::textTooLong,
    error::outOfPaper,          error::internalFailure, error::numberNotOpen,
    error::fileNotFound,        error::wrongFileMode,   error::numberAlreadyOpen,
    error::deviceFailure,       error::diskFull,        error::noItemLeft,
    error::badFileName,         error::tooManyFiles,    error::deviceUnavailable,
    error::lockedOrReadOnly,    error::driveNotReady,   error::mediaFailure,
    error::renameAcrossDevices, error::accessRefused,   error::pathNotFound,
    error::memoryDamaged};

}  // namespace bbstime
