// What the running clock costs when nobody touches it, against a reference that does
// the same job at its floor. The program runs in an 80 x 25 pseudo-terminal on 100
// templates of 32000 bytes (20 placeholders each, copies of the same length, interval
// ONE). Beside it runs the reference, this binary again with --reference: plain C
// calls that sleep until each minute change (hh:mm:59.50) and then write 100 prepared
// buffers of the same length with open/pwrite/close. The run lasts at least `seconds`
// and until two minute changes have passed. It prints, for both processes, the CPU
// time (from /proc/PID/schedstat, in nanoseconds) as a share of one core, the wake-ups
// per second (voluntary context switches), peak RSS (VmHWM); the latency from each
// hh:mm:59.50 to the last copy written (the program's own trace, BBSTIME_STAMP_TRACE)
// against one raw write of the 100 copies; the bytes the program wrote to the
// terminal in the seconds without a minute change; and, last, the share of a core
// that a flood of keys on standard input costs.
//
// usage: bench_idle_cost [binary [seconds]]
//   binary   default $BBSTIME_BINARY, else ./build/bbstime
//   seconds  default 60
// The program runs with TZ=UTC; BBSTIME_BENCH_HOST_ZONE=1 runs it without TZ, on the
// host's zone (/etc/localtime), which it then looks at in every pass. The minute
// changes are the same in any zone of whole minutes.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace {

using bbstime::bench::median;
using bbstime::bench::screenName;
using bbstime::bench::writeFile;

constexpr int templateCount = 100;
constexpr int templateBytes = 32000;
constexpr int placeholders = 20;
constexpr std::int64_t second = 1'000'000'000;
constexpr std::int64_t minute = 60 * second;
constexpr std::int64_t textTurn = 59 * second + second / 2;  // hh:mm:59.50

std::int64_t realNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * second + now.tv_nsec;
}

/// The last hh:mm:59.50 at or before `t` (UTC; the program runs with TZ=UTC).
std::int64_t lastTurn(std::int64_t t) {
  return (t - textTurn) / minute * minute + textTurn;
}

std::int64_t nextTurn(std::int64_t t) {
  return lastTurn(t) + minute;
}

/// In a child about to run the program: TZ=UTC, or no TZ for a run on the host's zone.
void setProgramZone() {
  if (std::getenv("BBSTIME_BENCH_HOST_ZONE") != nullptr) {
    unsetenv("TZ");
  } else {
    setenv("TZ", "UTC", 1);
  }
}

std::string templateContent(int index, const char* placeholder) {
  return bbstime::bench::screenContent(index, templateBytes, placeholders, placeholder);
}

// ------------------------------------------------------------ the reference

/// The job at its floor, in plain C calls: prepared buffers, a sleep to each minute
/// change, open/pwrite/close of every copy. One line per change on standard output:
/// nanoseconds from hh:mm:59.50 to the first open, and to the last close.
int referenceMain(const char* directory) {
  std::vector<std::string> buffers;
  std::vector<std::string> paths;
  for (int i = 0; i < templateCount; ++i) {
    buffers.push_back(templateContent(i, "12:00   "));
    paths.push_back(std::string(directory) + "/" + screenName(i));
  }
  for (;;) {
    const std::int64_t turn = nextTurn(realNow());
    timespec at{static_cast<time_t>(turn / second), static_cast<long>(turn % second)};
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr) != 0) {
    }
    const std::int64_t begun = realNow();
    for (int i = 0; i < templateCount; ++i) {
      const int fd = open(paths[i].c_str(), O_WRONLY | O_CREAT, 0644);
      if (fd < 0) return 1;
      if (pwrite(fd, buffers[i].data(), buffers[i].size(), 0) !=
          static_cast<ssize_t>(buffers[i].size()))
        return 1;
      close(fd);
    }
    const std::int64_t done = realNow();
    char line[64];
    const int length =
        std::snprintf(line, sizeof line, "%lld %lld\n", static_cast<long long>(begun - turn),
                      static_cast<long long>(done - turn));
    if (write(STDOUT_FILENO, line, static_cast<std::size_t>(length)) != length) return 1;
  }
}

// ------------------------------------------------------------ measuring

struct ProcessFigures {
  std::int64_t cpuNanos = 0;
  long long voluntarySwitches = 0;
  long long peakRssKb = 0;
  long long rssKb = 0;
};

ProcessFigures readFigures(pid_t pid) {
  ProcessFigures f;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream schedstat(proc + "/schedstat");
  schedstat >> f.cpuNanos;
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    auto value = [&](const char* key) { return std::atoll(line.c_str() + std::strlen(key)); };
    if (line.starts_with("voluntary_ctxt_switches:"))
      f.voluntarySwitches = value("voluntary_ctxt_switches:");
    else if (line.starts_with("VmHWM:"))
      f.peakRssKb = value("VmHWM:");
    else if (line.starts_with("VmRSS:"))
      f.rssKb = value("VmRSS:");
  }
  return f;
}

struct Chunk {
  std::int64_t at;  // CLOCK_REALTIME
  std::size_t bytes;
};

void drain(int fd, int waitMs, std::vector<Chunk>* chunks) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0) return;
  char buffer[65536];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0 && chunks != nullptr) chunks->push_back({realNow(), static_cast<std::size_t>(n)});
}

std::vector<std::int64_t> readNumbers(const fs::path& path) {
  std::vector<std::int64_t> numbers;
  std::ifstream in(path);
  for (long long n = 0; in >> n;) numbers.push_back(n);
  return numbers;
}

std::string listed(const std::vector<double>& values) {
  std::ostringstream out;
  for (double v : values) out << ' ' << v;
  return out.str();
}

/// The program with keys that never stop coming on a pipe (as `yes | bbstime`) and
/// its output on /dev/null: the share of one core it takes, after one second, over
/// `seconds`.
double floodShare(const std::string& binary, const fs::path& directory, int seconds) {
  int keys[2];
  if (pipe(keys) != 0) return -1;
  const pid_t typist = fork();
  if (typist == 0) {
    close(keys[0]);
    const std::string flood(4096, 'y');
    while (write(keys[1], flood.data(), flood.size()) > 0) {
    }
    _exit(0);
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(keys[0], STDIN_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(keys[0]);
    close(keys[1]);
    if (chdir(directory.c_str()) != 0) _exit(126);
    setProgramZone();
    unsetenv("BBSTIME_STAMP_TRACE");
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  close(keys[1]);
  sleep(1);
  const ProcessFigures before = readFigures(child);
  const std::int64_t from = realNow();
  sleep(static_cast<unsigned>(seconds));
  const ProcessFigures after = readFigures(child);
  const std::int64_t to = realNow();
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  kill(typist, SIGTERM);
  waitpid(typist, nullptr, 0);
  return 100.0 * static_cast<double>(after.cpuNanos - before.cpuNanos) /
         static_cast<double>(to - from);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--reference") == 0) return referenceMain(argv[2]);

  const char* fromEnv = std::getenv("BBSTIME_BINARY");
  std::string binary = argc > 1 ? argv[1] : (fromEnv && *fromEnv ? fromEnv : "./build/bbstime");
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  binary = fs::absolute(binary).lexically_normal().string();
  if (!fs::exists(binary) || seconds <= 0) {
    std::fprintf(stderr, "usage: %s [binary [seconds]]\n(binary %s)\n", argv[0], binary.c_str());
    return 2;
  }

  std::string pattern = (fs::temp_directory_path() / "bbstime-idle-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return std::perror("mkdtemp"), 1;
  const fs::path scratch = pattern;
  fs::create_directories(scratch / "OUT");
  fs::create_directories(scratch / "REF");
  std::string ini =
      "Output prefix\r\nOUT\\\r\nTime format\r\nMilitary\r\nInterval\r\nOne\r\n"
      "Templates\r\n";
  for (int i = 0; i < templateCount; ++i) {
    const std::string content = templateContent(i, "00:00 XX");
    writeFile(scratch / screenName(i), content);
    writeFile(scratch / "OUT" / screenName(i), content);
    writeFile(scratch / "REF" / screenName(i), content);
    ini += screenName(i) + "\r\n";
  }
  writeFile(scratch / "TIME.INI", ini + "[END]\r\n");
  const fs::path trace = scratch / "stamp-trace";

  // The reference, with its lines on a pipe.
  int referenceOut[2];
  if (pipe(referenceOut) != 0) return std::perror("pipe"), 1;
  const pid_t reference = fork();
  if (reference < 0) return std::perror("fork"), 1;
  if (reference == 0) {
    dup2(referenceOut[1], STDOUT_FILENO);
    close(referenceOut[0]);
    close(referenceOut[1]);
    const std::string directory = (scratch / "REF").string();
    execl("/proc/self/exe", argv[0], "--reference", directory.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(referenceOut[1]);

  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return std::perror("openpty"), 1;
  const std::int64_t start = realNow();
  const pid_t child = fork();
  if (child < 0) return std::perror("fork"), 1;
  if (child == 0) {
    close(master);
    if (login_tty(slave) != 0) _exit(125);
    if (chdir(scratch.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setProgramZone();
    setenv("BBSTIME_STAMP_TRACE", trace.c_str(), 1);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);

  // Start-up and the first full draw, then the measured window.
  std::vector<Chunk> chunks;
  const auto settleEnd = Steady::now() + std::chrono::seconds(1);
  while (Steady::now() < settleEnd) drain(master, 20, nullptr);
  const std::int64_t windowStart = realNow();
  const ProcessFigures programBefore = readFigures(child);
  const ProcessFigures referenceBefore = readFigures(reference);

  // At least `seconds`, and on until two minute changes lie inside the window.
  const std::int64_t secondTurn = nextTurn(windowStart) + minute;
  const std::int64_t windowGoal = std::max(windowStart + seconds * second, secondTurn + second);
  while (realNow() < windowGoal) drain(master, 20, &chunks);
  const std::int64_t windowEnd = realNow();
  const ProcessFigures programAfter = readFigures(child);
  const ProcessFigures referenceAfter = readFigures(reference);

  if (write(master, "\033x", 2) != 2) std::perror("write Alt-X");
  int status = 0;
  pid_t done = 0;
  const auto exitDeadline = Steady::now() + std::chrono::seconds(10);
  while ((done = waitpid(child, &status, WNOHANG)) == 0 && Steady::now() < exitDeadline)
    drain(master, 20, nullptr);
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  kill(reference, SIGTERM);
  waitpid(reference, nullptr, 0);
  std::string referenceLines;
  char buffer[4096];
  for (ssize_t n; (n = read(referenceOut[0], buffer, sizeof buffer)) > 0;)
    referenceLines.append(buffer, static_cast<std::size_t>(n));
  close(referenceOut[0]);

  const double window = static_cast<double>(windowEnd - windowStart) / second;
  auto share = [&](const ProcessFigures& a, const ProcessFigures& b) {
    return 100.0 * static_cast<double>(b.cpuNanos - a.cpuNanos) / (window * second);
  };
  auto wakeUps = [&](const ProcessFigures& a, const ProcessFigures& b) {
    return static_cast<double>(b.voluntarySwitches - a.voluntarySwitches) / window;
  };
  const double programCpu = share(programBefore, programAfter);
  const double referenceCpu = share(referenceBefore, referenceAfter);

  // Latencies inside the window, in milliseconds.
  std::vector<double> programLatency, programWake;
  const std::vector<std::int64_t> traced = readNumbers(trace);
  for (std::size_t i = 0; i + 1 < traced.size(); i += 2) {
    const std::int64_t read = traced[i], written = traced[i + 1];
    if (written < windowStart || written > windowEnd) continue;
    const std::int64_t late = written - lastTurn(written);
    if (late >= second / 2) continue;
    programLatency.push_back(static_cast<double>(late) / 1e6);
    programWake.push_back(static_cast<double>(read - lastTurn(written)) / 1e6);
  }
  std::vector<double> referenceLatency, rawWrite;
  {
    std::istringstream in(referenceLines);
    for (long long begun = 0, finished = 0; in >> begun >> finished;) {
      referenceLatency.push_back(static_cast<double>(finished) / 1e6);
      rawWrite.push_back(static_cast<double>(finished - begun) / 1e6);
    }
  }

  std::printf("idle_cost: %s, %d templates of %d bytes (%d placeholders), interval ONE\n",
              binary.c_str(), templateCount, templateBytes, placeholders);
  std::printf("window: %.2f s after a 1 s start-up, %zu minute change(s) stamped in it\n", window,
              programLatency.size());
  std::printf("%-10s %12s %10s %12s %14s\n", "", "cpu %core", "wakeups/s", "VmHWM kB",
              "VmRSS kB (start->end)");
  std::printf("%-10s %12.5f %10.3f %12lld %8lld -> %lld\n", "program", programCpu,
              wakeUps(programBefore, programAfter), programAfter.peakRssKb, programBefore.rssKb,
              programAfter.rssKb);
  std::printf("%-10s %12.5f %10.3f %12lld %8lld -> %lld\n", "reference", referenceCpu,
              wakeUps(referenceBefore, referenceAfter), referenceAfter.peakRssKb,
              referenceBefore.rssKb, referenceAfter.rssKb);
  std::printf("cpu ratio program / reference: %.2f (goal <= 1.05)\n",
              referenceCpu > 0 ? programCpu / referenceCpu : 0.0);
  std::printf("wake-ups per minute of the program: %.2f (goal 1), of the reference: %.2f\n",
              60 * wakeUps(programBefore, programAfter),
              60 * wakeUps(referenceBefore, referenceAfter));
  std::printf("latency from hh:mm:59.50 to the last copy written, ms:\n");
  std::printf("  program  :%s (median %.3f)\n", listed(programLatency).c_str(),
              median(programLatency));
  std::printf("  (of which the program's wake-up, to its clock reading:%s)\n",
              listed(programWake).c_str());
  std::printf("  reference:%s (median %.3f)\n", listed(referenceLatency).c_str(),
              median(referenceLatency));
  std::printf("  raw write of the 100 copies:%s (median %.3f)\n", listed(rawWrite).c_str(),
              median(rawWrite));
  std::printf("latency ratio program / raw write: %.2f (goal <= 1.5)\n",
              median(rawWrite) > 0 ? median(programLatency) / median(rawWrite) : 0.0);

  // Terminal bytes per second of the window; the text turns at hh:mm:59.50.
  const auto windowSeconds = static_cast<std::size_t>(window) + 1;
  std::vector<std::size_t> perSecond(windowSeconds, 0);
  for (const Chunk& c : chunks) {
    const auto k = static_cast<std::size_t>((c.at - windowStart) / second);
    perSecond[std::min(k, windowSeconds - 1)] += c.bytes;
  }
  std::size_t quietSecondsWithBytes = 0, quietBytes = 0, turnBytes = 0;
  for (std::size_t k = 0; k < windowSeconds; ++k) {
    const std::int64_t from = windowStart + static_cast<std::int64_t>(k) * second;
    // Bytes of a turn may arrive a little after it.
    const bool turned = nextTurn(from - second / 10 - 1) < from + second;
    if (turned) {
      turnBytes += perSecond[k];
    } else if (perSecond[k] > 0) {
      ++quietSecondsWithBytes;
      quietBytes += perSecond[k];
    }
  }
  std::printf(
      "terminal bytes: %zu in the seconds with a minute change; %zu in %zu other "
      "second(s) (goal 0)\n",
      turnBytes, quietBytes, quietSecondsWithBytes);
  if (done == 0)
    std::printf("exit: did not end within 10 s of Alt-X; killed\n");
  else if (WIFEXITED(status))
    std::printf("exit status after Alt-X: %d\n", WEXITSTATUS(status));
  else
    std::printf("exit: killed by signal %d\n", WTERMSIG(status));
  std::printf("(started %.2f s before the window)\n",
              static_cast<double>(windowStart - start) / second);

  std::printf("a flood of keys on a pipe (yes | bbstime): %.2f %% of one core\n",
              floodShare(binary, scratch, 5));

  close(master);
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return 0;
}
