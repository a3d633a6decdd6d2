/*
 * Turns each way a body can end, by returning or by one of three exceptions, into an exit status;
 * other exceptions pass through to the caller.
 */
#include "driver/caught.h"

#include <new>

namespace bbstime {

int runCaught(const std::function<void()>& body,
              const std::function<void(const RaisedError&)>& onError) {
  try {
    body();
  } catch (const ProgramEnd& end) {
    return end.exitStatus();
  } catch (const RaisedError& raised) {
    onError(raised);
    return raised.code();
  } catch (const std::bad_alloc&) {
    const RaisedError unplaced(error::outOfMemory, 0);
    onError(unplaced);
    return unplaced.code();
  }
  return exitStatus::normal;
}

}  // namespace bbstime
