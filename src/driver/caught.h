/// The one place a raised error or the normal end is caught: a run's body and its exit
/// status. Used by runProgram and by --check, so both end the same way.
#pragma once

#include <functional>

#include "runtime/errors.h"

namespace bbstime {

/// Runs `body`. Its exit status: normal when it returns, a ProgramEnd's status, or the
/// code of a RaisedError once `onError` has seen it. An allocation that failed where no
/// raise could place it is the RaisedError 7 with no location.
int runCaught(const std::function<void()>& body,
              const std::function<void(const RaisedError&)>& onError);

}  // namespace bbstime
