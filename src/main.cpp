#include "driver/command_line.h"
#include "driver/program.h"
#include "runtime/os/process.h"

int main(int argc, char** argv) {
  // Before anything else: a termination signal from here on ends the program normally.
  bbstime::takeSignals();
  if (auto status = bbstime::handleCommandLine(argc, argv)) return *status;
  return bbstime::runProgram();
}
