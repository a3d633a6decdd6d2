// A TIME.INI of nothing but empty names (commas) between item 7 and one real template:
// the resident peak of --check, --once and a reload of it, and how many warning lines
// each writes. The figures the memory goal is read from (a few MB whatever the size of
// the file, and at most 21 lines); nothing is asserted.
//
// usage: bench_flood [MiB]     MiB of commas: default 100
// The program is $BBSTIME_BINARY when set, else the bbstime built beside this benchmark.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

void writeIni(const fs::path& path, long long commas) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "Output prefix\r\nOUT/\r\nTime format\r\nMilitary\r\nInterval\r\nOne\r\nTemplates\r\n";
  const std::string block(1 << 20, ',');
  for (long long done = 0; done < commas; done += static_cast<long long>(block.size())) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  out << "A.SCR\r\n[END]\r\n";
}

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int warningLines(const std::string& text) {
  int lines = 0;
  for (std::size_t at = 0; (at = text.find("skipped", at)) != std::string::npos; ++at) ++lines;
  return lines;
}

/// Starts the program in `dir` with `argument` (none for the clock), its output in
/// out.txt and err.txt there.
pid_t start(const std::string& program, const fs::path& dir, const char* argument) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (argument != nullptr) {
      execl(program.c_str(), program.c_str(), argument, static_cast<char*>(nullptr));
    } else {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  return pid;
}

/// The resident peak in MB of the child `pid` once it ended.
double peakOf(pid_t pid) {
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

void report(const char* what, double seconds, double peak, const fs::path& dir) {
  const int lines = warningLines(readAll(dir / "out.txt")) + warningLines(readAll(dir / "err.txt"));
  std::printf("%-8s %8.2f s %8.1f MB resident at most %4d warning lines\n", what, seconds, peak,
              lines);
}

}  // namespace

int main(int argc, char** argv) {
  const long long mebibytes = argc > 1 ? std::atoll(argv[1]) : 100;
  const char* given = std::getenv("BBSTIME_BINARY");
  const std::string program = given != nullptr ? given : BBSTIME_BINARY_PATH;
  const fs::path dir = fs::temp_directory_path() / ("bbstime-flood-" + std::to_string(getpid()));
  fs::create_directories(dir / "OUT");
  std::ofstream(dir / "A.SCR", std::ios::binary) << "at 00:00 XX.";
  std::ofstream(dir / "OUT" / "A.SCR", std::ios::binary) << "at 00:00 XX.";
  writeIni(dir / "flood.ini", mebibytes << 20);
  std::printf("TIME.INI of %lld MiB of commas\n", mebibytes);

  fs::copy_file(dir / "flood.ini", dir / "TIME.INI", fs::copy_options::overwrite_existing);
  for (const char* argument : {"--check", "--once"}) {
    const auto began = std::chrono::steady_clock::now();
    const pid_t pid = start(program, dir, argument);
    const double peak = peakOf(pid);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    report(argument, took.count(), peak, dir);
  }

  // The clock on a board of one name, then the flood swapped in and a reload asked for.
  writeIni(dir / "TIME.INI", 0);
  const pid_t clock = start(program, dir, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  fs::rename(dir / "flood.ini", dir / "TIME.INI");
  const auto began = std::chrono::steady_clock::now();
  kill(clock, SIGUSR1);
  // Done once its last warning line is out.
  while (readAll(dir / "err.txt").find("more names skipped") == std::string::npos &&
         std::chrono::steady_clock::now() - began < std::chrono::minutes(2)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
  kill(clock, SIGTERM);
  report("reload", took.count(), peakOf(clock), dir);
  fs::remove_all(dir);
  return 0;
}
