#include "driver/check.h"
#include "driver/command_line.h"
#include "driver/program.h"
#include "runtime/os/process.h"

int main(int argc, char** argv) {
  // Before anything else: a termination signal from here on ends the program normally.
  bbstime::takeSignals();
  const bbstime::CommandLine line = bbstime::readCommandLine(argc, argv);
  if (line.exitStatus) return *line.exitStatus;
  if (line.mode == bbstime::RunMode::check) return bbstime::runCheck();
  return bbstime::runProgram(line.mode);
}
