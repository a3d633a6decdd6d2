#include "driver/one_per_board.h"

#include "driver/program.h"
#include "runtime/errors.h"
#include "runtime/os/board_lock.h"
#include "runtime/os/fd_sink.h"
#include "runtime/os/standard_error.h"

namespace bbstime {

int runProgramOnBoard(RunMode mode) {
  const BoardLock lock;
  if (!lock.heldElsewhere()) return runProgram(mode);
  // Before any screen is drawn, so the other instance's terminal and files stay as they are.
  FdSink standardOutput(standardOutputFd);
  standardOutput.write(boardInUseText + "\n");
  StandardErrorLog log(mode == RunMode::once);
  log.diagnostics().write(boardInUseText);
  return exitStatus::boardInUse;
}

}  // namespace bbstime
