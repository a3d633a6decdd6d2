#include "driver/command_line.h"
#include "driver/program.h"

int main(int argc, char** argv) {
  if (auto status = bbstime::handleCommandLine(argc, argv)) return *status;
  return bbstime::runProgram();
}
