#include "driver/command_line.h"
#include "driver/one_per_board.h"
#include "runtime/os/process.h"

int main(int argc, char** argv) {
  // Before anything else: no file can take a closed standard stream's number, and a
  // termination signal from here on ends the program normally.
  bbstime::occupyClosedStandardStreams();
  bbstime::takeSignals();
  const bbstime::CommandLine line = bbstime::readCommandLine(argc, argv);
  if (line.exitStatus) return *line.exitStatus;
  return bbstime::runProgramOnBoard(line.mode);
}
