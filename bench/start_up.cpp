// The program's start-up and --once against the job's floor: bench_reference, the same
// job in plain C (TIME.INI, each template opened, read into place and closed, each
// copy's length compared by stat, LOGIN.SCR opened and read; for --once each copy then
// opened, written with pwrite and closed). Both run on the same boards in turns: real
// files in temporary directories, 1 and 100 templates of 32000 bytes with 20
// placeholders, copies of the same length. Each figure is a median over the turns, each
// ratio the median of the per-turn ratios. The same rows follow against a second floor
// run in the same turns, bench_reference --same-calls: the plain job making the
// program's system calls in its order, with its flags and sizes (bench/plain_job.h), so
// what the program takes over it is its own work in user space, not the kernel's.
//
// The start-up runs from the fork to the end of start-up: the program in its clock
// mode, where its own trace (BBSTIME_STAMP_TRACE) marks the end of start-up before the
// first pass (an Alt-X waiting on its input then ends it); the reference marks the
// same moment in the same way. The program's start-up also starts its console and
// draws the status screen (to /dev/null), which the plain reference does not (the
// same-calls one makes the console's calls, and draws nothing); the increment for 99
// more templates has no such part. --check is not used: it looks each name up
// again and prints a report, so it does more than a start-up. --once runs from the fork
// to the end of the process, for both.
//
// The same again for the program linked the other way: with libstdc++ shared, as the
// package links it, when this build links it statically, else static. Then the fixed
// part of a start: trivial C and C++ programs, the program both ways, and the shared
// one with -Wl,-O1,--as-needed and with that and -z,now. Last, where valgrind is found,
// the user-space instructions (callgrind) of each part of a --once.
//
// usage: bench_start_up [turns]     turns: default 31, at least 5
// The program is $BBSTIME_BINARY when set, else the bbstime built beside this benchmark.
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "callgrind_count.h"

namespace {

namespace fs = std::filesystem;
using bbstime::bench::median;
using Clock = std::chrono::steady_clock;

constexpr int bigBoard = 100;
constexpr int templateBytes = 32000;
constexpr int placeholders = 20;

/// A scratch directory with TIME.INI, `count` templates, their copies in OUT/ and an
/// empty LOGIN.SCR.
class Board {
 public:
  explicit Board(int count) : count_(count) {
    std::string pattern = (fs::temp_directory_path() / "bbstime-start-up-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::create_directory(path_ / "OUT");
    std::string ini = "OUTPUT PATH\r\nOUT/\r\nFORMAT\r\nMILITARY\r\nINTERVAL\r\nONE\r\nSCREENS\r\n";
    for (int i = 0; i < count; ++i) {
      const std::string name = bbstime::bench::screenName(i);
      const std::string content =
          bbstime::bench::screenContent(i, templateBytes, placeholders, "00:00 XX");
      bbstime::bench::writeFile(path_ / name, content);
      bbstime::bench::writeFile(path_ / "OUT" / name, content);
      ini += name + "\r\n";
    }
    ini += "[END]\r\n";
    bbstime::bench::writeFile(path_ / "TIME.INI", ini);
    bbstime::bench::writeFile(path_ / "LOGIN.SCR", "");
  }
  ~Board() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const fs::path& path() const { return path_; }
  int count() const { return count_; }

 private:
  int count_;
  fs::path path_;
};

long long realtimeNanos() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

enum class Until { startUpMark, exit };

/// Seconds from the fork to the start-up mark or to the end of the process of one run of
/// `command` in `directory`; its input a pipe holding Alt-X, its output /dev/null.
double timeRun(const std::vector<std::string>& command, const fs::path& directory, Until until) {
  const fs::path trace = directory / "start-up-trace";
  fs::remove(trace);
  int input[2];
  if (::pipe(input) != 0) throw std::runtime_error("pipe failed");
  if (::write(input[1], "\033x", 2) != 2) throw std::runtime_error("write failed");
  std::vector<char*> argv;
  std::vector<std::string> words = command;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const long long forkedAt = realtimeNanos();
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (until == Until::startUpMark) ::setenv("BBSTIME_STAMP_TRACE", trace.c_str(), 1);
    ::dup2(input[0], STDIN_FILENO);
    const int sink = ::open("/dev/null", O_WRONLY);
    ::dup2(sink, STDOUT_FILENO);
    ::dup2(sink, STDERR_FILENO);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(input[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) throw std::runtime_error("wait failed");
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ::close(input[1]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(command[0] + " did not end normally: status " +
                             std::to_string(status));
  }
  if (until == Until::exit) return seconds;
  long long markedAt = 0;
  std::ifstream(trace) >> markedAt;
  if (markedAt <= forkedAt) throw std::runtime_error("no start-up line in " + trace.string());
  return static_cast<double>(markedAt - forkedAt) / 1e9;
}

constexpr bool staticLibstdcxx = STATIC_LIBSTDCXX;
const char* const ownLinking = staticLibstdcxx ? "static" : "shared, as in the package";
const char* const otherLinking = staticLibstdcxx ? "shared, as in the package" : "static";

struct Binaries {
  std::string program;
  const char* linking = ownLinking;
  std::string reference = REFERENCE_PATH;
};

/// Per turn, each case as the program, as the plain reference and as the reference making
/// the program's system calls.
struct Series {
  std::vector<double> program, reference, sameCalls;
};

/// Turn `turn` of a case: the three runs in that turn's order (bench_support.h), so that
/// in each pair either goes first as often.
void runTurn(const Binaries& binaries, const Board& board, bool once, int turn, Series& series) {
  const auto command = [once](std::vector<std::string> words) {
    if (once) words.emplace_back("--once");
    return words;
  };
  const Until until = once ? Until::exit : Until::startUpMark;
  const std::vector<std::string> commands[3] = {command({binaries.program}),
                                                command({binaries.reference}),
                                                command({binaries.reference, "--same-calls"})};
  std::vector<double>* results[3] = {&series.program, &series.reference, &series.sameCalls};
  for (int i = 0; i < 3; ++i) {
    const int which = bbstime::bench::sideOfTurn(turn, i);
    results[which]->push_back(timeRun(commands[which], board.path(), until));
  }
}

std::vector<double> ratios(const std::vector<double>& over, const std::vector<double>& under) {
  std::vector<double> result;
  for (std::size_t i = 0; i < over.size(); ++i) result.push_back(over[i] / under[i]);
  return result;
}

std::vector<double> differences(const std::vector<double>& big, const std::vector<double>& small) {
  std::vector<double> result;
  for (std::size_t i = 0; i < big.size(); ++i) result.push_back(big[i] - small[i]);
  return result;
}

void printCase(const char* what, const std::vector<double>& program,
               const std::vector<double>& floor, const char* goal) {
  std::printf("  %-26s %8.3f ms  reference %8.3f ms  ratio %6.3f%s\n", what, 1e3 * median(program),
              1e3 * median(floor), median(ratios(program, floor)), goal);
}

/// Per turn, the program's increment from the small board to the big one over the floor's.
void printIncrement(const char* what, const std::vector<double>& programSmall,
                    const std::vector<double>& programBig, const std::vector<double>& floorSmall,
                    const std::vector<double>& floorBig, const char* goal) {
  printCase(what, differences(programBig, programSmall), differences(floorBig, floorSmall), goal);
}

/// The six rows against one floor: the series' reference or its same-calls reference.
void printRows(const Series& startOne, const Series& startHundred, const Series& onceOne,
               const Series& onceHundred, std::vector<double> Series::*floor, bool goals) {
  const auto goal = [goals](const char* text) { return goals ? text : ""; };
  printCase("start-up, 1 template", startOne.program, startOne.*floor, "");
  printCase("start-up, 100 templates", startHundred.program, startHundred.*floor,
            goal("   (goal at most 1.2)"));
  printIncrement("start-up, 99 more", startOne.program, startHundred.program, startOne.*floor,
                 startHundred.*floor, goal("   (goal at most 1.15)"));
  printCase("--once, 1 template", onceOne.program, onceOne.*floor, "");
  printCase("--once, 100 templates", onceHundred.program, onceHundred.*floor,
            goal("   (goal at most 1.2)"));
  printIncrement("--once, 99 more", onceOne.program, onceHundred.program, onceOne.*floor,
                 onceHundred.*floor, "");
}

void benchAgainstReference(const Binaries& binaries, int turns) {
  const Board one(1);
  const Board hundred(bigBoard);
  Series startOne, startHundred, onceOne, onceHundred;
  {
    Series warmUp;
    for (const Board* board : {&one, &hundred}) {
      runTurn(binaries, *board, false, 0, warmUp);
      runTurn(binaries, *board, true, 0, warmUp);
    }
  }
  for (int turn = 0; turn < turns; ++turn) {
    runTurn(binaries, one, false, turn, startOne);
    runTurn(binaries, hundred, false, turn, startHundred);
    runTurn(binaries, one, true, turn, onceOne);
    runTurn(binaries, hundred, true, turn, onceHundred);
  }
  std::printf("against the plain reference, %d turns (%s, libstdc++ %s):\n", turns,
              binaries.program.c_str(), binaries.linking);
  printRows(startOne, startHundred, onceOne, onceHundred, &Series::reference, true);
  std::printf(
      "against the plain job making the program's system calls (--same-calls), the "
      "same turns:\n");
  printRows(startOne, startHundred, onceOne, onceHundred, &Series::sameCalls, false);
}

/// The fixed part: each command from the fork to its end, in turns, against the
/// trivial C program's start.
void benchFixedPart(const Binaries& binaries, int turns) {
  const Board one(1);
  struct Entry {
    const char* what;
    std::vector<std::string> command;
    std::vector<double> seconds;
  };
  std::vector<Entry> entries = {
      {"trivial C program", {TRIVIAL_C_PATH}, {}},
      {"trivial C++ program", {TRIVIAL_CXX_PATH}, {}},
      {"the same, static libstdc++", {TRIVIAL_CXX_STATIC_PATH}, {}},
      {staticLibstdcxx ? "bbstime --version" : "bbstime --version (shared)",
       {binaries.program, "--version"},
       {}},
      {staticLibstdcxx ? "  shared libstdc++" : "  static libstdc++",
       {OTHER_CXX_PATH, "--version"},
       {}},
      {"  shared, -O1,--as-needed", {AS_NEEDED_PATH, "--version"}, {}},
      {"  shared, -O1,--as-needed,-z,now", {BIND_NOW_PATH, "--version"}, {}},
      {"reference --once, 1", {binaries.reference, "--once"}, {}},
      {staticLibstdcxx ? "bbstime --once, 1" : "bbstime --once, 1 (shared)",
       {binaries.program, "--once"},
       {}},
      {staticLibstdcxx ? "  shared libstdc++" : "  static libstdc++",
       {OTHER_CXX_PATH, "--once"},
       {}},
      {"  shared, -O1,--as-needed", {AS_NEEDED_PATH, "--once"}, {}},
      {"  shared, -O1,--as-needed,-z,now", {BIND_NOW_PATH, "--once"}, {}},
  };
  for (Entry& entry : entries) timeRun(entry.command, one.path(), Until::exit);
  for (int turn = 0; turn < turns; ++turn) {
    // Forwards and backwards in turn, so that no entry always follows the same one.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      Entry& entry = entries[turn % 2 == 0 ? i : entries.size() - 1 - i];
      entry.seconds.push_back(timeRun(entry.command, one.path(), Until::exit));
    }
  }
  std::printf("the fixed part of a start, from the fork to the end, %d turns:\n", turns);
  const std::vector<double>& floor = entries[0].seconds;
  for (const Entry& entry : entries) {
    std::vector<double> extra;
    for (std::size_t i = 0; i < floor.size(); ++i) extra.push_back(entry.seconds[i] - floor[i]);
    std::printf("  %-30s %8.3f ms  (%+.3f ms over the trivial C program)\n", entry.what,
                1e3 * median(entry.seconds), 1e3 * median(extra));
  }
}

/// A --once in parts: before main (loading, relocation, static constructors), the
/// start-up, the stamping, the end.
struct OnceParts {
  long long beforeMain = 0, startUp = 0, stamping = 0, end = 0;
};

/// `endCut` is the callgrind option that starts the end: a dump before or after a function.
std::optional<OnceParts> countOnce(const std::string& binary, const char* stampFunction,
                                   const std::string& endCut, const Board& board) {
  const std::vector<std::string> options = {"--dump-before=main",
                                            std::string("--dump-before=") + stampFunction, endCut};
  const auto parts = bbstime::bench::countInstructions(options, {binary, "--once"}, board.path());
  if (!parts || parts->size() != options.size() + 1) return std::nullopt;
  OnceParts result;
  result.beforeMain = (*parts)[0];
  result.startUp = (*parts)[1];
  result.stamping = (*parts)[2];
  for (std::size_t i = 3; i < parts->size(); ++i) result.end += (*parts)[i];
  return result;
}

void benchInstructions(const Binaries& binaries) {
  if (!bbstime::bench::valgrindAvailable()) {
    std::printf("user-space instructions: skipped, valgrind is not on PATH\n");
    return;
  }
  const Board one(1);
  const Board hundred(bigBoard);
  // A --once returns from its run once the stamping is reported: the end is what follows.
  const std::string programEnd = "--dump-after=*reportStamping*";
  const auto programOne = countOnce(binaries.program, "bbstime::stampAll*", programEnd, one);
  const auto programHundred =
      countOnce(binaries.program, "bbstime::stampAll*", programEnd, hundred);
  const std::string referenceEnd = "--dump-before=finish*";
  const auto referenceOne = countOnce(binaries.reference, "stamp_copies*", referenceEnd, one);
  const auto referenceHundred =
      countOnce(binaries.reference, "stamp_copies*", referenceEnd, hundred);
  if (!programOne || !programHundred || !referenceOne || !referenceHundred) {
    std::printf("user-space instructions: skipped, a run under callgrind failed\n");
    return;
  }
  const auto perTemplate = [](const OnceParts& small, const OnceParts& big) {
    return static_cast<double>(big.startUp - small.startUp) / (bigBoard - 1);
  };
  const auto perCopy = [](const OnceParts& small, const OnceParts& big) {
    return static_cast<double>(big.stamping - small.stamping) / (bigBoard - 1);
  };
  std::printf("user-space instructions of a --once (callgrind):\n");
  std::printf("  %-34s %12s %12s %8s\n", "", "bbstime", "reference", "ratio");
  const auto line = [](const char* what, double program, double reference) {
    std::printf("  %-34s %12.0f %12.0f %8.2f\n", what, program, reference, program / reference);
  };
  line("before main, 1 template", static_cast<double>(programOne->beforeMain),
       static_cast<double>(referenceOne->beforeMain));
  line("start-up after main, 1 template", static_cast<double>(programOne->startUp),
       static_cast<double>(referenceOne->startUp));
  line("start-up after main, 100 templates", static_cast<double>(programHundred->startUp),
       static_cast<double>(referenceHundred->startUp));
  line("per template more", perTemplate(*programOne, *programHundred),
       perTemplate(*referenceOne, *referenceHundred));
  line("stamping, per copy more (first write)", perCopy(*programOne, *programHundred),
       perCopy(*referenceOne, *referenceHundred));
  line("the end, 100 templates", static_cast<double>(programHundred->end),
       static_cast<double>(referenceHundred->end));
}

}  // namespace

int main(int argc, char** argv) {
  const int turns = std::max(5, argc > 1 ? std::atoi(argv[1]) : 31);
  Binaries binaries;
  const char* fromEnv = std::getenv("BBSTIME_BINARY");
  binaries.program = fromEnv != nullptr && *fromEnv != '\0' ? fromEnv : BBSTIME_BINARY_PATH;
  try {
    benchAgainstReference(binaries, turns);
    if (fromEnv == nullptr || *fromEnv == '\0') {
      Binaries other = binaries;
      other.program = OTHER_CXX_PATH;
      other.linking = otherLinking;
      benchAgainstReference(other, turns);
    }
    benchFixedPart(binaries, turns);
    benchInstructions(binaries);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench_start_up: %s\n", failure.what());
    return 1;
  }
  return 0;
}
