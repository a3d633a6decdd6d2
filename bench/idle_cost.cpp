// What the running clock costs when nobody touches it: the program runs in a
// pseudo-terminal of 80 x 25 on a scratch copy of the demo configuration; this prints
// the processor time it used, as a share of one core, and the bytes it wrote to the
// terminal after its first full draw, second by second.
//
// usage: bench_idle_cost [binary [demo-dir [seconds]]]
//   binary    default $BBSTIME_BINARY, else ./build/bbstime
//   demo-dir  default examples/demo beside this source file
//   seconds   default 20
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Chunk {
  double at;  // seconds since the start
  size_t bytes;
};

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double wallNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// Reads what the terminal has, waiting at most `waitMs`; records it under `at`.
bool drain(int master, int waitMs, Clock::time_point start, std::vector<Chunk>& chunks) {
  pollfd p{master, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0) return false;
  char buffer[65536];
  ssize_t n = read(master, buffer, sizeof buffer);
  if (n <= 0) return false;
  chunks.push_back({secondsSince(start), static_cast<size_t>(n)});
  return true;
}

/// The cost of waking alone: a loop that only waits for the next 10 ms, 100 times a
/// second, for `seconds`, as a share of one core. The program cannot cost less.
double bareWakeUpShare(double seconds) {
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = Clock::now();
  while (secondsSince(start) < seconds) poll(nullptr, 0, 10);
  getrusage(RUSAGE_SELF, &after);
  auto cpu = [](const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  return 100.0 * (cpu(after) - cpu(before)) / secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  const char* fromEnv = std::getenv("BBSTIME_BINARY");
  std::string binary = argc > 1 ? argv[1] : (fromEnv && *fromEnv ? fromEnv : "./build/bbstime");
  fs::path demo = argc > 2 ? fs::path(argv[2])
                           : fs::path(__FILE__).parent_path().parent_path() / "examples" / "demo";
  int seconds = argc > 3 ? std::atoi(argv[3]) : 20;
  binary = fs::absolute(binary).lexically_normal().string();
  if (!fs::exists(binary) || !fs::is_directory(demo) || seconds <= 0) {
    std::fprintf(stderr, "usage: %s [binary [demo-dir [seconds]]]\n(binary %s, demo %s)\n", argv[0],
                 binary.c_str(), demo.c_str());
    return 2;
  }

  std::string pattern = (fs::temp_directory_path() / "bbstime-idle-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return std::perror("mkdtemp"), 1;
  fs::path scratch = pattern;
  fs::copy(demo, scratch, fs::copy_options::recursive);

  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return std::perror("openpty"), 1;

  double wallStart = wallNow();
  Clock::time_point start = Clock::now();
  pid_t child = fork();
  if (child < 0) return std::perror("fork"), 1;
  if (child == 0) {
    close(master);
    if (login_tty(slave) != 0) _exit(125);
    if (chdir(scratch.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);

  std::vector<Chunk> chunks;
  while (secondsSince(start) < seconds) drain(master, 20, start, chunks);

  // The first full draw: from the first byte until the terminal was quiet for 200 ms.
  double drawEnd = 0;
  size_t drawBytes = 0;
  size_t first = 0;
  for (; first < chunks.size(); ++first) {
    drawBytes += chunks[first].bytes;
    drawEnd = chunks[first].at;
    if (first + 1 == chunks.size() || chunks[first + 1].at - chunks[first].at > 0.2) break;
  }
  std::vector<size_t> perSecond(static_cast<size_t>(seconds), 0);
  size_t after = 0;
  for (size_t i = first + 1; i < chunks.size(); ++i) {
    after += chunks[i].bytes;
    perSecond[std::min(static_cast<size_t>(chunks[i].at), perSecond.size() - 1)] += chunks[i].bytes;
  }

  if (write(master, "\033x", 2) != 2) std::perror("write Alt-X");
  int status = 0;
  rusage usage{};
  pid_t done = 0;
  while ((done = wait4(child, &status, WNOHANG, &usage)) == 0 && secondsSince(start) < seconds + 10)
    drain(master, 20, start, chunks);
  bool killed = false;
  if (done == 0) {
    kill(child, SIGKILL);
    wait4(child, &status, 0, &usage);
    killed = true;
  }
  double wall = secondsSince(start);
  double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;

  std::printf("idle_cost: %s for %d s in an 80x25 pty\n", binary.c_str(), seconds);
  std::printf("cpu: user %.3f s + sys %.3f s = %.3f s over %.2f s wall = %.3f %% of one core\n",
              static_cast<double>(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6,
              static_cast<double>(usage.ru_stime.tv_sec) + usage.ru_stime.tv_usec / 1e6, cpu, wall,
              100.0 * cpu / wall);
  std::printf("first full draw: %zu bytes, done %.3f s after the start\n", drawBytes, drawEnd);
  std::printf("bytes after the first draw: %zu\n", after);
  std::printf("second  bytes  minute changed\n");
  size_t quietSecondsWithBytes = 0, quietBytes = 0;
  for (int k = 0; k < seconds; ++k) {
    // The time text turns to the next minute at hh:mm:59.50.
    double from = wallStart + k - 0.1 + 0.5, to = wallStart + k + 1.1 + 0.5;
    bool changed = std::floor(from / 60) != std::floor(to / 60);
    std::printf("%6d %6zu  %s\n", k, perSecond[static_cast<size_t>(k)], changed ? "yes" : "no");
    if (!changed && perSecond[static_cast<size_t>(k)] > 0) {
      ++quietSecondsWithBytes;
      quietBytes += perSecond[static_cast<size_t>(k)];
    }
  }
  std::printf("seconds without a minute change that wrote bytes: %zu (%zu bytes; expected 0)\n",
              quietSecondsWithBytes, quietBytes);
  if (killed)
    std::printf("exit: did not end within 10 s of Alt-X; killed\n");
  else if (WIFEXITED(status))
    std::printf("exit status after Alt-X: %d\n", WEXITSTATUS(status));
  else
    std::printf("exit: killed by signal %d\n", WTERMSIG(status));

  std::printf("for reference, a bare loop waking every 10 ms here: %.3f %% of one core\n",
              bareWakeUpShare(5.0));

  close(master);
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return 0;
}
