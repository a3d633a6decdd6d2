// Renders the status screen of the real program to SVG: the program runs on a copy
// of a configuration folder in an 80 x 25 pseudo-terminal under faketime, and the
// picture is taken once the live time and the first stamping are on the screen.
// usage: bbstime_screenshot PROGRAM CONFIG_FOLDER OUTPUT.svg
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "e2e/harness.h"
#include "e2e/tools/svg_screen.h"

namespace fs = std::filesystem;
using namespace bbstime::e2e;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: bbstime_screenshot PROGRAM CONFIG_FOLDER OUTPUT.svg\n";
    return 2;
  }
  try {
    if (fakeTimeLibrary().empty()) {
      std::cerr << "bbstime_screenshot: libfaketime is not installed\n";
      return 1;
    }
    TempDir scratch;
    fs::copy(argv[2], scratch.path(), fs::copy_options::recursive);
    Launch launch;
    launch.argv = {fs::absolute(argv[1]).string()};
    launch.workDir = scratch.path();
    // A fixed afternoon minute: the picture is the same at every run.
    launch.fakeTime = "@2026-12-21 14:35:10";
    PtySession session(launch);
    const bool shown = session.waitFor([&] {
      return session.text(17, 30, 50) == "Actual Time: 02:35 PM" &&
             session.text(18, 30, 50) == "Screen Time: 02:35 PM";
    });
    session.settle();
    if (!shown) {
      std::cerr << "bbstime_screenshot: the status screen did not appear:\n" << screenDump(session);
      return 1;
    }
    const std::string svg = svgScreen(session, "bbstime status screen");
    session.send("\033x");
    session.waitExit();
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << svg;
    out.close();
    if (!out) {
      std::perror(argv[3]);
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "bbstime_screenshot: " << e.what() << '\n';
    return 1;
  }
}
