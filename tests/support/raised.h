/// The ErrorCode an action raises, for tests of failures.
#pragma once

#include "runtime/errors.h"

namespace bbstime::testing {

/// The ErrorCode that `action` raises, or 0 when it returns.
template <typename Action>
ErrorCode raisedCode(Action&& action) {
  try {
    action();
  } catch (const RaisedError& raised) {
    return raised.code();
  }
  return 0;
}

/// What `action` raises; a RaisedError with code 0 when it returns.
template <typename Action>
RaisedError raisedError(Action&& action) {
  try {
    action();
  } catch (const RaisedError& raised) {
    return raised;
  }
  return RaisedError(0, 0);
}

}  // namespace bbstime::testing
