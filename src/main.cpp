#include "driver/check.h"
#include "driver/command_line.h"
#include "driver/program.h"

int main(int argc, char** argv) {
  const bbstime::CommandLine line = bbstime::readCommandLine(argc, argv);
  if (line.exitStatus) return *line.exitStatus;
  switch (line.mode) {
    case bbstime::RunMode::check:
      return bbstime::runCheck();
    case bbstime::RunMode::once:
    case bbstime::RunMode::clock:
      break;
  }
  return bbstime::runProgram();
}
