// The real program as a service manager runs it: the notification socket and its
// messages in order, the watchdog's pings, a reload by signal without a controlling
// terminal, the journal's priorities, and --check as the service's own user.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "support/tree_snapshot.h"

namespace bbstime::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The last eight characters before the line end are the field that gets stamped: "00:00 XX"
// becomes, say, "02:34 PM", which is just as long, so template and copy keep the same size.
const std::string welcome = "Welcome! Our time is 00:00 XX.\r\n";

/// A datagram socket at a path in a scratch folder, as a manager's NOTIFY_SOCKET.
class NotifySocket {
 public:
  explicit NotifySocket(const std::filesystem::path& path) : path_(path.string()) {
    // Close-on-exec keeps the launched program from inheriting the manager's end: it can reach the
    // socket only through the path in its environment.
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // Zeroed as a whole, and the copy below stops one byte short of the array, so the path is
    // always terminated.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    // A failed socket() skips bind. Throwing here ends the test at once with the path named, where
    // a dead socket would only show later as a wait that times out.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot bind " + path_);
    }
  }
  ~NotifySocket() {
    if (fd_ >= 0) close(fd_);
  }
  // The destructor closes the descriptor, so a copied object would close the same number twice.
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;

  const std::string& path() const { return path_; }

  /// Reads datagrams until `done` holds of what came so far or `deadline` passes.
  bool receiveUntil(const std::function<bool()>& done, Millis deadline = 10s) {
    // The end is fixed once, so a steady stream of datagrams, such as watchdog pings, cannot push
    // the deadline further out.
    const auto end = Clock::now() + deadline;
    // The condition is asked before anything is read: if it already holds, the call returns true
    // and leaves queued datagrams for the next call. Tests that pass a condition that is never
    // true use this as "collect for the whole deadline" and ignore the false it returns.
    while (!done()) {
      const auto left = std::chrono::duration_cast<Millis>(end - Clock::now());
      if (left <= 0ms) return false;
      pollfd ready{fd_, POLLIN, 0};
      // Waits in slices of at most 100 ms, so `done` is asked again even when no datagram comes. A
      // timeout and an interrupted poll both just go round again, until the deadline check above
      // ends the loop.
      if (poll(&ready, 1, static_cast<int>(std::min<Millis>(left, 100ms).count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n < 0) continue;
      // A datagram socket keeps message boundaries, so one recv is one entry here, even where the
      // text itself has several lines, as with RELOADING=1 and its time stamp.
      messages.emplace_back(buffer, static_cast<std::size_t>(n));
      arrivals.push_back(Clock::now());
    }
    return true;
  }
  // Compares whole datagrams, not parts: "READY=1" is not found inside a longer message.
  bool has(const std::string& message) const {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
  }

  // Entry i of `arrivals` is the time at which entry i of `messages` was read. A test that uses
  // the times must clear both together, or the indices drift apart.
  std::vector<std::string> messages;
  std::vector<Clock::time_point> arrivals;

 private:
  std::string path_;
  int fd_ = -1;
};

/// How often the process has gone to sleep so far (voluntary context switches).
long sleepsOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The name with its colon is 24 characters long, so the number starts after it; stol skips the
    // white space between. Matching at the start of the line leaves out the
    // nonvoluntary_ctxt_switches line.
    if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
  }
  // Reached when the status file cannot be read, as after the process is gone, or has no such
  // line.
  return -1;
}

// `names` goes into TIME.INI only; the one template written is WELCOME.SCR, so any other name is
// listed without a file. The copy starts out unstamped, which makes a stamped one proof that the
// program wrote it.
void board(const TempDir& scratch, const std::vector<std::string>& names = {"WELCOME.SCR"}) {
  scratch.write("TIME.INI", timeIni("STAMPED\\", "Standard", "Five", names));
  scratch.write("WELCOME.SCR", welcome);
  scratch.write("STAMPED/WELCOME.SCR", welcome);
}

// With a null `notify` the variable is not added at all, which is how a test runs the program
// without a manager.
Launch service(const TempDir& scratch, const NotifySocket* notify) {
  Launch l;
  l.workDir = scratch.path();
  l.ownSession = true;
  if (notify != nullptr) l.extraEnv.emplace_back("NOTIFY_SOCKET", notify->path());
  return l;
}

TEST(Service, TellsTheManagerInOrderAndReloadsOnAHangUpWithoutATerminal) {
  TempDir scratch;
  board(scratch, {"WELCOME.SCR", "GOODBY.SCR"});
  NotifySocket notify(scratch / "notify");
  Launch l = service(scratch, &notify);
  // The clock starts ten seconds into the minute, which leaves 50 s for the start and the reload.
  // Both are expected to name 14:34, so a turn of the minute between them would fail the test.
  l.fakeTime = "@2026-12-21 14:34:10";
  PipeSession s(l);
  const std::string stamped1 = "STATUS=Stamped 1 copy at 14:34; next at 14:35";
  ASSERT_TRUE(notify.receiveUntil([&] { return notify.has(stamped1); })) << s.errors();
  EXPECT_EQ(scratch.read("STAMPED/WELCOME.SCR"), stamped(welcome, "02:34 PM"));

  // An edited template, then the signal a sysop's habit sends.
  const std::string edited = "Howdy!!! Our time is 00:00 XX.\r\n";
  // "Welcome!" and "Howdy!!!" are both eight characters, so the existing copy still has the length
  // of the edited template. The check guards the two literals against drifting apart.
  ASSERT_EQ(edited.size(), welcome.size());
  scratch.write("WELCOME.SCR", edited);
  s.signal(SIGHUP);
  // Counts messages because the text cannot tell the two stampings apart: stamped1 has already
  // come once, so waiting for it would return at once. Two came from the start; the reload adds
  // RELOADING, READY and STATUS, which makes five.
  ASSERT_TRUE(notify.receiveUntil([&] { return notify.messages.size() >= 5; }))
      << s.errors() << "\n"
      << ::testing::PrintToString(notify.messages);
  EXPECT_EQ(scratch.read("STAMPED/WELCOME.SCR"), stamped(edited, "02:34 PM"));
  EXPECT_TRUE(s.running());

  s.signal(SIGTERM);
  const ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
  // The program has ended, but what it sent stays queued in this socket and still has to be read.
  // The result is ignored because the size check below fails with the list printed.
  notify.receiveUntil([&] { return notify.messages.size() >= 6; }, 2s);
  ASSERT_EQ(notify.messages.size(), 6U) << ::testing::PrintToString(notify.messages);
  EXPECT_EQ(notify.messages[0], "READY=1");
  EXPECT_EQ(notify.messages[1], stamped1);
  EXPECT_TRUE(notify.messages[2].starts_with("RELOADING=1\nMONOTONIC_USEC=")) << notify.messages[2];
  // "RELOADING=1\n" takes up positions 0 to 11, so a search from 12 passes over its equals sign
  // and finds the one after MONOTONIC_USEC, at 26. The number begins at 27.
  EXPECT_GT(std::stoll(notify.messages[2].substr(notify.messages[2].find('=', 12) + 1)), 0);
  EXPECT_EQ(notify.messages[3], "READY=1");
  EXPECT_EQ(notify.messages[4], stamped1);
  EXPECT_EQ(notify.messages[5], "STOPPING=1");
  // The start and the reload each warn of the name that matches no file.
  const std::string warning = "bbstime: skipped: GOODBY.SCR (name 2): no such file\n";
  EXPECT_EQ(s.errors(), warning + warning);
}

TEST(Service, ABadSetAtAReloadKeepsTheOldOneAndSaysWhyOnce) {
  TempDir scratch;
  board(scratch);
  NotifySocket notify(scratch / "notify");
  Launch l = service(scratch, &notify);
  l.fakeTime = "@2026-12-21 14:34:10";
  PipeSession s(l);
  // Waits for READY and the first STATUS, so that TIME.INI disappears only after the start has
  // finished with it.
  ASSERT_TRUE(notify.receiveUntil([&] { return notify.messages.size() >= 2; })) << s.errors();
  std::filesystem::remove(scratch / "TIME.INI");
  // Taken after the removal, so the comparison at the end covers just what the refused reload did.
  const std::string before = testing::treeSnapshot(scratch.path());
  // A burst that arrives while the program cannot run yet: one reload for all of it.
  // (Signals during a reload asking for exactly one more is a unit test's to show.)
  s.signal(SIGSTOP);
  // Ordinary signals do not queue: while the process is stopped, ten SIGUSR1 leave a single one
  // pending, to be delivered after SIGCONT.
  for (int i = 0; i < 10; ++i) s.signal(SIGUSR1);
  s.signal(SIGCONT);
  ASSERT_TRUE(notify.receiveUntil([&] { return notify.messages.size() >= 5; })) << s.errors();
  // Listens for the full 300 ms, so that a second reload would have time to show in the count
  // below.
  notify.receiveUntil([] { return false; }, 300ms);
  EXPECT_TRUE(s.running());
  const long reloads =
      std::count_if(notify.messages.begin(), notify.messages.end(),
                    [](const std::string& m) { return m.starts_with("RELOADING"); });
  EXPECT_EQ(reloads, 1);
  EXPECT_TRUE(notify.messages[3].starts_with("STATUS=Error 53 at pgm-ctr: ")) << notify.messages[3];
  // Standard error comes through a pipe of its own, with no fixed order against the socket, so the
  // text may arrive after the messages already read.
  EXPECT_TRUE(s.waitFor([&] { return s.errors().find("reload refused") != std::string::npos; }))
      << s.errors();
  EXPECT_TRUE(s.errors().starts_with("bbstime: Error 53 at pgm-ctr: ")) << s.errors();
  EXPECT_NE(s.errors().find(": TIME.INI: no such file; reload refused, the old set stays\n"),
            std::string::npos)
      << s.errors();
  EXPECT_EQ(testing::treeSnapshot(scratch.path()), before);
  s.signal(SIGTERM);
  EXPECT_EQ(s.waitExit().code, 0);
}

TEST(Service, AWatchdogIsPingedAtLeastEveryHalfInterval) {
  TempDir scratch;
  board(scratch);
  NotifySocket notify(scratch / "notify");
  Launch l = service(scratch, &notify);
  l.extraEnv.emplace_back("WATCHDOG_USEC", "400000");
  PipeSession s(l);
  ASSERT_TRUE(notify.receiveUntil([&] { return notify.has("READY=1"); })) << s.errors();
  // Both lists are emptied, since each ping below is paired with its arrival by index.
  notify.messages.clear();
  notify.arrivals.clear();
  notify.receiveUntil([] { return false; }, 2s);
  std::vector<Clock::time_point> pings;
  for (std::size_t i = 0; i < notify.messages.size(); ++i) {
    if (notify.messages[i] == "WATCHDOG=1") pings.push_back(notify.arrivals[i]);
  }
  // At one ping every 250 ms about eight fall into the 2 s; six leaves room for a slow machine. It
  // also ensures that there are gaps to measure.
  ASSERT_GE(pings.size(), 6U) << ::testing::PrintToString(notify.messages);
  Millis widest{0};
  for (std::size_t i = 1; i < pings.size(); ++i) {
    widest = std::max(widest, std::chrono::duration_cast<Millis>(pings[i] - pings[i - 1]));
  }
  // 400 ms is under the floor of 500 ms: every 250 ms, still inside what it allows.
  EXPECT_LT(widest, 350ms);
  std::cout << pings.size() << " pings in 2 s, the widest gap " << widest.count() << " ms\n";
  s.signal(SIGTERM);
  EXPECT_EQ(s.waitExit().code, 0);
}

TEST(Service, WithoutTheSocketNothingIsSentAndNoWakeUpIsAdded) {
  TempDir scratch;
  board(scratch);
  NotifySocket notify(scratch / "notify");
  // A watchdog without a socket is no watchdog: nobody would hear its pings.
  Launch quiet = service(scratch, nullptr);
  // If this were obeyed, even at a ping every 250 ms, about six extra sleeps would fall into the
  // 1.5 s measured, more than the four allowed below.
  quiet.extraEnv.emplace_back("WATCHDOG_USEC", "100000");
  Launch watched = service(scratch, &notify);
  watched.extraEnv.emplace_back("WATCHDOG_USEC", "500000");
  long sleeps[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    PipeSession s(run == 0 ? quiet : watched);
    ASSERT_TRUE(s.waitFor([&] {
      return s.hasLine(
          [](const std::string& line) { return line.find("Screen Time:") != std::string::npos; });
    }));
    // Lets the work of the start settle, so that its sleeps fall before the first reading and only
    // the idle time is counted.
    std::this_thread::sleep_for(200ms);
    const long first = sleepsOf(s.pid());
    std::this_thread::sleep_for(1500ms);
    sleeps[run] = sleepsOf(s.pid()) - first;
    s.signal(SIGTERM);
    EXPECT_EQ(s.waitExit().code, 0);
    // Checked between the two runs, because the watched program sends to this same socket.
    if (run == 0) {
      notify.receiveUntil([] { return false; }, 100ms);
      EXPECT_TRUE(notify.messages.empty()) << ::testing::PrintToString(notify.messages);
    }
  }
  // Idle, the program wakes twice a minute; a minute's turn may fall into the 1.5 s.
  EXPECT_LE(sleeps[0], 4);
  // 500 ms halved is a ping every 250 ms, so about six sleeps in 1.5 s; one fewer is tolerated.
  EXPECT_GE(sleeps[1], 5);
  std::cout << "sleeps in 1.5 s: " << sleeps[0] << " without the socket, " << sleeps[1]
            << " with a 500 ms watchdog\n";
}

TEST(Service, AWatchdogOfAMicrosecondIsTakenAsHalfASecond) {
  TempDir scratch;
  board(scratch);
  NotifySocket notify(scratch / "notify");
  Launch l = service(scratch, &notify);
  l.extraEnv.emplace_back("WATCHDOG_USEC", "1");
  PipeSession s(l);
  ASSERT_TRUE(notify.receiveUntil([&] { return notify.has("READY=1"); })) << s.errors();
  notify.messages.clear();
  // Collects for a whole second. About four pings are due, and the bounds below allow two either
  // way; a loop without the lower limit would send far more.
  notify.receiveUntil([] { return false; }, 1s);
  const auto pings = std::count(notify.messages.begin(), notify.messages.end(), "WATCHDOG=1");
  // A ping every 250 ms, not a busy loop of them.
  EXPECT_GE(pings, 2);
  EXPECT_LE(pings, 6);
  std::cout << pings << " pings in 1 s\n";
  s.signal(SIGTERM);
  EXPECT_EQ(s.waitExit().code, 0);
}

TEST(Service, UnderTheJournalRowsAreDebugAndEachStampingIsOneInfoLine) {
  TempDir scratch;
  board(scratch);
  Launch l;
  l.workDir = scratch.path();
  l.fakeTime = "@2026-12-21 14:34:10";
  // As the journal gives them: standard output and error one stream, named by the variable.
  l.argv = {"/bin/sh", "-c",
            "exec 2>&1; JOURNAL_STREAM=$(stat -L -c %d:%i /proc/self/fd/2) exec \"$0\"",
            programPath()};
  // The shell joins the streams first, then reads device and inode from descriptor 2, because
  // inside $(...) descriptor 1 is the substitution's own pipe. Its exec puts the program in the
  // shell's place, so the keys sent and the exit status below are the program's own.
  PipeSession s(l);
  const std::string stampedLine = "<6>bbstime: stamped 1 copy at 14:34";
  ASSERT_TRUE(s.waitFor([&] {
    return s.hasLine([&](const std::string& line) { return line == stampedLine; });
  })) << s.output();
  s.send("\033x");
  EXPECT_EQ(s.waitExit().code, 0);
  const std::vector<std::string> lines = s.lines();
  // The whole line is compared: the priority stands before the row, and the row keeps its 29
  // leading spaces.
  EXPECT_NE(
      std::find(lines.begin(), lines.end(), "<7>" + std::string(29, ' ') + "Screen Time: 02:34 PM"),
      lines.end())
      << s.output();
  // No line may come without a priority, and the stamping line is the only one allowed at a level
  // other than debug.
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.starts_with("<7>") || line == stampedLine) << line;
  }
}

TEST(Service, CheckAsTheServicesUserPredictsTheStartOfACopyItMayNotWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  TempDir scratch;
  board(scratch);
  // With LOGIN.SCR already there, nothing has to be created in a folder this user may not write,
  // which leaves the copy as the obstacle under test.
  scratch.write("LOGIN.SCR", "");
  // Root's board: the folders readable by all, the copy root's and 0644.
  namespace fs = std::filesystem;
  // Mode 0755: the other user can enter and list the folders but not change them.
  const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                    fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(scratch.path(), open);
  fs::permissions(scratch / "STAMPED", open);
  const ProgramForNobody program;
  // Cuts off whatever stands before the report, so the check's line and the start's can be
  // compared directly. The verdict line does not match, as its "Error 75" is followed by a
  // bracket. Without a match the result is empty, which is why the prediction is tested for that
  // before the two are compared.
  const auto reportLine = [](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      const std::size_t at = line.find("Error 75 at pgm-ctr: ");
      if (at != std::string::npos) return line.substr(at);
    }
    return std::string();
  };
  const std::string before = testing::treeSnapshot(scratch.path());
  PipeSession check(program.asNobody({"--check"}, scratch.path()));
  const ExitStatus checked = check.waitExit();
  // Compared before the start runs: the check must leave the board as it was, so that both
  // programs judge the same one.
  EXPECT_EQ(testing::treeSnapshot(scratch.path()), before);
  PipeSession start(program.asNobody({}, scratch.path()));
  const ExitStatus started = start.waitExit();
  EXPECT_TRUE(checked.exited && checked.code == 75) << describe(checked) << check.output();
  EXPECT_TRUE(started.exited && started.code == 75) << describe(started) << start.output();
  EXPECT_NE(check.output().find("verdict: a start would end with Error 75 (STAMPED\\WELCOME.SCR: "),
            std::string::npos)
      << check.output();
  const std::string predicted = reportLine(check.lines());
  EXPECT_FALSE(predicted.empty()) << check.output();
  EXPECT_EQ(predicted, reportLine(start.lines())) << check.output() << "\n" << start.output();
  EXPECT_EQ(scratch.read("STAMPED/WELCOME.SCR"), welcome);
}

/// A random board for the check to predict: a few listed names (one may match no file),
/// copies of the same length, of another or missing, folders and files that the user
/// may or may not write, LOGIN.SCR there or not.
void randomBoard(const TempDir& scratch, std::mt19937& random) {
  namespace fs = std::filesystem;
  // True in `percent` of 100 cases. Each call takes from the generator, so adding, dropping or
  // reordering calls changes every board that follows.
  const auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(1, 100)(random) <= percent;
  };
  // Picks between 0777 and 0755 for a folder, 0666 and 0644 for a file. Reading is thus always
  // allowed to everyone, and only the right to write varies.
  const auto writable = [&](const fs::path& path, bool folder) {
    const auto all = folder ? fs::perms::all
                            : fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::group_write |
                                  fs::perms::others_read | fs::perms::others_write;
    const auto readable = folder ? fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec
                                 : fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::others_read;
    fs::permissions(path, chance(50) ? all : readable);
  };
  std::vector<std::string> names;
  for (const char* name : {"A.SCR", "B.SCR", "C.SCR"}) {
    // The empty list short-circuits the draw, so A.SCR is always listed. That keeps the insertion
    // at begin() + 1 below valid.
    if (names.empty() || chance(60)) names.emplace_back(name);
  }
  if (chance(30)) names.insert(names.begin() + 1, "GOODBY.SCR");
  const bool copyFolder = chance(90);
  if (copyFolder) fs::create_directory(scratch / "STAMPED");
  for (const std::string& name : names) {
    if (name == "GOODBY.SCR") continue;
    const std::string content =
        name + " at 00:00 XX" + std::string(std::uniform_int_distribution<int>(0, 20)(random), '.');
    scratch.write(name, content);
    // Leaves the copy out when its folder is missing, since writing it would bring the folder into
    // being, and otherwise in 15 of 100 cases.
    if (!copyFolder || chance(15)) continue;
    // The extra "+" makes the copy one byte longer than its template, for the case of a length
    // that does not match.
    scratch.write("STAMPED/" + name, chance(85) ? content : content + "+");
    writable(scratch / "STAMPED" / name, false);
  }
  // Cleared only now, after the templates and copies were written, so such a board has its files
  // but no list of them.
  if (chance(5)) names.clear();  // no TIME.INI at all
  if (!names.empty()) scratch.write("TIME.INI", timeIni("STAMPED\\", "Military", "Five", names));
  if (chance(60)) {
    scratch.write("LOGIN.SCR", "");
    writable(scratch / "LOGIN.SCR", false);
  }
  if (copyFolder) writable(scratch / "STAMPED", true);
  writable(scratch.path(), true);
}

/// The files under `root`, by their paths from it.
std::set<std::string> filesUnder(const std::filesystem::path& root) {
  std::set<std::string> files;
  // The walk yields folders as well, so STAMPED itself is an entry beside STAMPED/A.SCR.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    files.insert(std::filesystem::relative(entry.path(), root).string());
  }
  return files;
}

TEST(Service, OnRandomBoardsCheckPredictsTheStartForRootAndForAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  namespace fs = std::filesystem;
  const ProgramForNobody program;
  // A fixed seed, so the board number in a failure message leads to the same board on the next
  // run.
  std::mt19937 random(20261225);
  int refusals = 0;
  for (int round = 0; round < 16; ++round) {
    for (const bool asNobody : {false, true}) {
      // Two equal boards, because --once may stamp and create files, while the check must be
      // judged on an untouched one.
      TempDir checked, started;
      // Both boards are built from copies of the same generator state. `random` itself stands
      // still until the end of the round, so root and the other user also meet the same board.
      std::mt19937 same = random;
      randomBoard(checked, same);
      same = random;
      randomBoard(started, same);
      const auto launch = [&](const TempDir& board, const std::string& option) {
        Launch l;
        l.argv = {program.path(), option};
        // The prefix goes in front of the program's path, so the command that changes the user is
        // started first and runs the program with its option.
        if (asNobody) {
          const std::vector<std::string> prefix = ProgramForNobody::nobodyPrefix();
          l.argv.insert(l.argv.begin(), prefix.begin(), prefix.end());
        }
        l.workDir = board.path();
        return l;
      };
      const std::string what = std::string(asNobody ? "nobody" : "root") + ", board " +
                               std::to_string(round) + ": " +
                               checked.read("TIME.INI").value_or("no TIME.INI");
      const std::set<std::string> before = filesUnder(started.path());
      PipeSession check(launch(checked, "--check"));
      const ExitStatus predicted = check.waitExit();
      PipeSession once(launch(started, "--once"));
      const ExitStatus real = once.waitExit();
      ASSERT_TRUE(predicted.exited && real.exited) << what;
      EXPECT_EQ(predicted.code, real.code) << what << "\n" << check.output() << once.output();
      // Only codes above 3 are taken to end with a report line; for lower ones the equal exit
      // codes suffice.
      if (real.code > 3) {
        // The same report line, location and all.
        const std::vector<std::string> told = check.lines();
        ASSERT_FALSE(told.empty()) << what;
        EXPECT_EQ(told.back(), once.lines().empty() ? "" : once.lines().back()) << what;
      }
      refusals += real.code == 75 ? 1 : 0;
      // LOGIN.SCR is created when, and only when, the check said it would be.
      std::set<std::string> created;
      for (const std::string& file : filesUnder(started.path())) {
        if (!before.contains(file)) created.insert(file);
      }
      // Compared as two booleans, so both a creation that was not announced and an announced one
      // that did not happen fail.
      const bool loginPredicted =
          check.output().find("LOGIN.SCR would be created") != std::string::npos;
      EXPECT_EQ(created.contains("LOGIN.SCR"), loginPredicted) << what << "\n"
                                                               << check.output() << once.output();
      for (const std::string& file : created) {
        if (file == "LOGIN.SCR") continue;
        // A copy the check called missing, which a start creates empty.
        const std::string copy = "copy STAMPED\\" + file.substr(file.find('/') + 1) + ": missing";
        EXPECT_NE(check.output().find(copy), std::string::npos) << what << ": " << file;
      }
    }
    // Moves the shared generator on, so the next round starts from another state. Without it all
    // 16 rounds would build the same board.
    random.discard(1000);
  }
  // The count is printed, not checked: it shows whether the seed gives a useful share of refused
  // starts among the 16 rounds for two users.
  std::cout << refusals << " of 32 runs refused with 75\n";
}

}  // namespace
}  // namespace bbstime::e2e
