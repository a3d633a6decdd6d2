// What one update of 100 full-size screens costs against the floor of the job: the plain
// loop of bench/plain_job.h, which puts the time into each template's slots and writes
// each copy with one open, pwrite and close by its relative path; and a second floor, the
// same loop making the program's calls of a warm update (bench/plain_job.h, same_calls:
// its open flags, one statx per copy, one getrlimit per update). All run in turns in
// this one process, and the medians of the per-turn ratios are printed, with the
// allocations of one update and the peak resident memory before and after many updates,
// and, where valgrind is found, the user-space instructions per copy of the update and
// of the plain loop.
// Then the program's start-up on 100 screens against its start-up on one: the real binary,
// from the fork to the end of its start-up (the program's own trace, BBSTIME_STAMP_TRACE),
// before the first pass stamps anything; an Alt-X waiting on its input then ends it.
//
// usage: bench_stamp [repetitions [binary]]   (--counted-updates: the run callgrind counts)
//   repetitions  default 31 (at least 15 are used)
//   binary       default $BBSTIME_BINARY, else the bbstime built beside this benchmark
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "callgrind_count.h"
#include "config/settings.h"
#include "plain_job.h"
#include "runtime/console/console.h"
#include "runtime/files/file_service.h"
#include "runtime/os/posix_file_system.h"
#include "screens/stamping.h"
#include "screens/templates.h"
#include "ui/drawing.h"

// Every allocation of the process is counted, so that one update's can be read off.
namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// g++ 14 takes the block given to a replaced operator delete as one from operator new
// and warns of free(); this operator new above got it from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
#pragma GCC diagnostic pop

namespace {

using namespace bbstime;
using bench::median;
using bench::screenContent;
using bench::screenName;
using bench::writeFile;
using Clock = std::chrono::steady_clock;

constexpr int templateCount = 100;
constexpr int placeholdersPerTemplate = 20;
const ByteString outputPrefix = "OUT/";
const ByteString times[2] = {"14:35   ", "14:36   "};

/// A scratch directory holding TIME.INI, `count` templates and their stamped copies of
/// the same length.
class Workspace {
 public:
  explicit Workspace(int count) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "bbstime-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
    std::filesystem::create_directory(path / "OUT");
    ByteString ini = "OUTPUT PATH\r\n" + outputPrefix +
                     "\r\nFORMAT\r\nMILITARY\r\nINTERVAL\r\nONE\r\nSCREENS\r\n";
    for (int i = 0; i < count; ++i) {
      Template item{screenName(i),
                    screenContent(i, maxTemplateBytes, placeholdersPerTemplate, placeholderText)};
      writeFile(path / item.name, item.content);
      writeFile(path / "OUT" / item.name, item.content);
      settings.templateNames.push_back(item.name);
      ini += item.name + "\r\n";
      templates.push_back(std::move(item));
    }
    ini += "[END]\r\n";
    writeFile(path / "TIME.INI", ini);
    writeFile(path / "LOGIN.SCR", "");
    settings.outputPrefix = outputPrefix;
    settings.timeFormat = "MILITARY";
    settings.interval = "ONE";
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  std::filesystem::path path;
  Settings settings;
  TemplateSet templates;
};

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

/// VmHWM of this process, in kB.
long peakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

/// The floor, the reference's own loop (bench/plain_job.h): the time into each slot, then
/// one open, pwrite and close per copy, by the relative path TIME.INI gives. A board
/// with same_calls makes the program's calls: its open flags, a statx per copy, a getrlimit.
void writePlain(plain_board& board, const ByteString& time) {
  if (plain_stamp_all(&board, time.c_str()) != 0) throw std::runtime_error("plain update failed");
}

/// Both sides of the job on one scratch board, the current directory while it lives: the
/// program's file service with a console shown nowhere, and the plain loop's state.
struct StampingBoard {
  struct Entered {
    explicit Entered(const std::filesystem::path& folder) { std::filesystem::current_path(folder); }
  };

  StampingBoard() : workspace(templateCount), entered(workspace.path), files(fileSystem, drives) {
    console.startConsole();
    // The plain loops' states, each read by its own start-up from the board. The second
    // floor has bytes of its own, so that neither floor finds the other's in the cache.
    if (plain_start_up(&plain) != 0) throw std::runtime_error("plain start-up failed");
    sameCalls.same_calls = 1;
    sameCalls.as_root = ::geteuid() == 0 ? 1 : 0;
    if (plain_start_up(&sameCalls) != 0) throw std::runtime_error("plain start-up failed");
  }
  ~StampingBoard() {
    plain_free(&plain);
    plain_free(&sameCalls);
    std::filesystem::current_path(workspace.path.parent_path());
  }
  StampingBoard(const StampingBoard&) = delete;
  StampingBoard& operator=(const StampingBoard&) = delete;

  void stamp(const ByteString& time) {
    // As the clock loop stamps: the line drawn and the time recorded, then every copy.
    drawStampedTime(console, time);
    lastStamped = time;
    stampAll(time, workspace.templates, copies, files);
  }

  Workspace workspace;
  StampedCopies copies = stampedCopies(workspace.settings, workspace.templates);
  Entered entered;
  PosixFileSystem fileSystem;
  PosixProcessFacts drives;
  FileService files;
  NoView view;
  NoKeys keys;
  Console console{view, keys};
  ByteString lastStamped;
  plain_board plain{};
  plain_board sameCalls{};
};

void benchStamping(int repetitions) {
  StampingBoard board;

  // The first update of a run reserves every copy's blocks; the updates measured are the
  // ones that follow, as on a running board.
  board.stamp(times[0]);
  writePlain(board.plain, times[1]);
  writePlain(board.sameCalls, times[0]);
  const long peakBefore = peakResidentKb();
  const long allocationsBefore = allocations.load();
  board.stamp(times[1]);
  const long perUpdate = allocations.load() - allocationsBefore;

  std::vector<double> stampSeconds, plainSeconds, statxSeconds, ratios, statxRatios;
  for (int r = 0; r < repetitions; ++r) {
    const ByteString& time = times[r % 2];
    double seconds[3] = {};
    // In each of the six orders in turn, so that no side always finds another's dirty
    // pages.
    for (int i = 0; i < 3; ++i) {
      const int side = bench::sideOfTurn(r, i);
      const auto start = Clock::now();
      if (side == 0) {
        board.stamp(time);
      } else {
        writePlain(side == 1 ? board.plain : board.sameCalls, time);
      }
      seconds[side] = secondsSince(start);
    }
    stampSeconds.push_back(seconds[0]);
    plainSeconds.push_back(seconds[1]);
    statxSeconds.push_back(seconds[2]);
    ratios.push_back(seconds[0] / seconds[1]);
    statxRatios.push_back(seconds[0] / seconds[2]);
  }
  for (int r = 0; r < 1000; ++r) board.stamp(times[r % 2]);
  const long peakAfter = peakResidentKb();

  std::printf("stamping of %d templates (%d bytes, %d placeholders), %d turns:\n", templateCount,
              maxTemplateBytes, placeholdersPerTemplate, repetitions);
  std::printf("  one update        median %8.3f ms\n", 1e3 * median(stampSeconds));
  std::printf("  plain loop        median %8.3f ms\n", 1e3 * median(plainSeconds));
  std::printf("  update / plain    median %8.3f   (goal at most 1.1)\n", median(ratios));
  std::printf("  plain loop + statx median %8.3f ms   (the program's calls of a warm update)\n",
              1e3 * median(statxSeconds));
  std::printf("  update / that     median %8.3f\n", median(statxRatios));
  std::printf("  allocations in one update: %ld\n", perUpdate);
  std::printf("  peak RSS before the turns %ld kB, after them and 1000 more updates %ld kB\n",
              peakBefore, peakAfter);
}

constexpr int countedUpdates = 10;

// Out of line, so that callgrind can cut the run at each (--dump-before).
[[gnu::noinline]] void countedProgramUpdates(StampingBoard& board) {
  for (int r = 0; r < countedUpdates; ++r) board.stamp(times[r % 2]);
}

[[gnu::noinline]] void countedPlainUpdates(plain_board& board) {
  for (int r = 0; r < countedUpdates; ++r) writePlain(board, times[r % 2]);
}

[[gnu::noinline]] void countingEnded() {
  asm volatile("" ::: "memory");  // a call that is kept, a place to cut at
}

/// The run that callgrind counts: warm updates of both sides, nothing else between the
/// cuts.
void runCountedUpdates() {
  StampingBoard board;
  for (int r = 0; r < 2; ++r) {
    board.stamp(times[r]);
    writePlain(board.plain, times[r]);
  }
  countedProgramUpdates(board);
  countedPlainUpdates(board.plain);
  countingEnded();
}

/// The user-space instructions per copy of a warm update, this benchmark run again under
/// callgrind.
void benchInstructions() {
  if (!bench::valgrindAvailable()) {
    std::printf("user-space instructions per copy: skipped, valgrind is not on PATH\n");
    return;
  }
  const auto parts = bench::countInstructions(
      {"--dump-before=*countedProgramUpdates*", "--dump-before=*countedPlainUpdates*",
       "--dump-before=*countingEnded*"},
      {std::filesystem::read_symlink("/proc/self/exe").string(), "--counted-updates"},
      std::filesystem::temp_directory_path());
  if (!parts || parts->size() != 4) {
    std::printf("user-space instructions per copy: skipped, the run under callgrind failed\n");
    return;
  }
  const double copies = static_cast<double>(countedUpdates) * templateCount;
  const double program = static_cast<double>((*parts)[1]) / copies;
  const double plainLoop = static_cast<double>((*parts)[2]) / copies;
  std::printf("user-space instructions per copy of a warm update (callgrind, %d updates):\n",
              countedUpdates);
  std::printf("  update %.0f, plain loop %.0f, ratio %.2f   (goal at most 2)\n", program, plainLoop,
              program / plainLoop);
}

struct StartUp {
  double seconds;       // from the fork to the end of start-up
  double totalSeconds;  // from the fork to the end of the process
  long peakKb;
};

long long realtimeNanos() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

/// One run of the program in `directory`, its input a pipe that already holds Alt-X and
/// its output going nowhere.
StartUp runOnce(const std::string& binary, const std::filesystem::path& directory) {
  const std::filesystem::path trace = directory / "start-up-trace";
  std::filesystem::remove(trace);
  int input[2];
  if (::pipe(input) != 0) throw std::runtime_error("pipe failed");
  if (::write(input[1], "\033x", 2) != 2) throw std::runtime_error("write failed");
  const auto start = Clock::now();
  const long long forkedAt = realtimeNanos();
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::setenv("BBSTIME_STAMP_TRACE", trace.c_str(), 1);
    ::dup2(input[0], STDIN_FILENO);
    const int sink = ::open("/dev/null", O_WRONLY);
    ::dup2(sink, STDOUT_FILENO);
    ::dup2(sink, STDERR_FILENO);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(input[0]);
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) throw std::runtime_error("wait failed");
  const double seconds = secondsSince(start);
  ::close(input[1]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the program did not end normally: status " + std::to_string(status));
  }
  long long startUpEnded = 0;
  std::ifstream(trace) >> startUpEnded;
  if (startUpEnded <= forkedAt) throw std::runtime_error("no start-up line in " + trace.string());
  return {static_cast<double>(startUpEnded - forkedAt) / 1e9, seconds, usage.ru_maxrss};
}

void benchStartUp(const std::string& binary, int repetitions) {
  Workspace one(1);
  Workspace hundred(templateCount);
  runOnce(binary, one.path);
  runOnce(binary, hundred.path);
  std::vector<double> oneSeconds, hundredSeconds, ratios, oneTotal, hundredTotal;
  long peakKb = 0;
  for (int r = 0; r < repetitions; ++r) {
    const bool oneFirst = r % 2 == 0;
    const StartUp first = runOnce(binary, oneFirst ? one.path : hundred.path);
    const StartUp second = runOnce(binary, oneFirst ? hundred.path : one.path);
    const StartUp& small = oneFirst ? first : second;
    const StartUp& big = oneFirst ? second : first;
    oneSeconds.push_back(small.seconds);
    hundredSeconds.push_back(big.seconds);
    ratios.push_back(big.seconds / small.seconds);
    oneTotal.push_back(small.totalSeconds);
    hundredTotal.push_back(big.totalSeconds);
    peakKb = std::max(peakKb, big.peakKb);
  }
  std::printf("start-up, from the fork to the first pass, %d turns (%s):\n", repetitions,
              binary.c_str());
  std::printf("  1 template        median %8.3f ms\n", 1e3 * median(oneSeconds));
  std::printf("  %d templates     median %8.3f ms\n", templateCount, 1e3 * median(hundredSeconds));
  std::printf("  %d / 1           median %8.3f   (goal at most 2)\n", templateCount,
              median(ratios));
  std::printf(
      "  to the end of the process (Alt-X at the first pass): 1 template %.3f ms, "
      "%d templates %.3f ms\n",
      1e3 * median(oneTotal), templateCount, 1e3 * median(hundredTotal));
  std::printf("  peak RSS with %d templates: %ld kB\n", templateCount, peakKb);

  // What the 100 screens' bytes cost in page faults alone, on this machine: part of the
  // floor of any start-up that holds them in memory.
  std::vector<double> faulting;
  const std::size_t bytes = static_cast<std::size_t>(templateCount) * maxTemplateBytes;
  for (int r = 0; r < repetitions; ++r) {
    const auto start = Clock::now();
    void* block =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::runtime_error("mmap failed");
    std::memset(block, 1, bytes);
    faulting.push_back(secondsSince(start));
    ::munmap(block, bytes);
  }
  std::printf("  first touch of %zu bytes of new memory: median %.3f ms\n", bytes,
              1e3 * median(faulting));
  std::printf("  so no start-up that holds the %d screens gets under %.3f x the one of 1 here\n",
              templateCount, (median(oneSeconds) + median(faulting)) / median(oneSeconds));
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = std::max(15, argc > 1 ? std::atoi(argv[1]) : 31);
  const char* fromEnv = std::getenv("BBSTIME_BINARY");
  const std::string binary =
      argc > 2 ? argv[2] : (fromEnv != nullptr && *fromEnv != '\0' ? fromEnv : BBSTIME_BINARY_PATH);
  try {
    if (argc > 1 && std::strcmp(argv[1], "--counted-updates") == 0) {
      runCountedUpdates();
      return 0;
    }
    benchStamping(repetitions);
    benchInstructions();
    benchStartUp(binary, repetitions);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench_stamp: %s\n", failure.what());
    return 1;
  }
  return 0;
}
