/// The ErrorCodes a run may end with besides 0 and 1: the exit statuses README and the
/// manual page list. A test that ends a run some other way has found a fault.
#pragma once

#include <set>

#include "runtime/errors.h"

namespace bbstime {

inline const std::set<int> documentedCodes = {
    error::outOfMemory, error::textTooLong, error::internalFailure, error::numberNotOpen,
    error::fileNotFound, error::wrongFileMode, error::numberAlreadyOpen, error::deviceFailure,
    error::diskFull, error::noItemLeft, error::badFileName, error::tooManyFiles,
    error::deviceUnavailable, error::lockedOrReadOnly, error::mediaFailure,
    error::renameAcrossDevices, error::accessRefused, error::pathNotFound,
    // Listed too, though the program raises none of them: too many texts, out of paper,
    // drive not ready, damaged bookkeeping.
    14, 27, 71, 241};

}  // namespace bbstime
