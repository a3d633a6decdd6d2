// One bbstime per board folder: a clock holds the folder's lock, a second clock or a
// --once beside it ends at once and touches nothing, and --check tells of the lock. In a
// folder that may be searched but not listed, TIME.INI's lock holds instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/harness.h"
#include "support/tree_snapshot.h"

namespace bbstime::e2e {
namespace {

const std::string welcome = "Welcome! Our time is 00:00 XX.\r\n";
const std::string refusal = "another bbstime is stamping this board";

class OnePerBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.write("TIME.INI", timeIni("STAMPED\\", "Standard", "One", {"WELCOME.SCR"}));
    scratch.write("WELCOME.SCR", welcome);
    scratch.write("STAMPED/WELCOME.SCR", welcome);
    scratch.write("LOGIN.SCR", "");
  }

  /// The clock of the board, once it has stamped (and so holds the lock).
  std::unique_ptr<PtySession> startClock() {
    Launch l;
    l.workDir = scratch.path();
    l.fakeTime = "@2026-12-21 14:34:10";
    auto clock = std::make_unique<PtySession>(l);
    const bool ready = clock->waitFor(
        [&] { return scratch.read("STAMPED/WELCOME.SCR") == stamped(welcome, "02:34 PM"); });
    EXPECT_TRUE(ready) << screenDump(*clock);
    return clock;
  }

  Launch beside(const std::vector<std::string>& arguments) const {
    Launch l;
    l.argv = {programPath()};
    l.argv.insert(l.argv.end(), arguments.begin(), arguments.end());
    l.workDir = scratch.path();
    // Another time than the clock's, so any stamping of the second one would show.
    l.fakeTime = "@2026-12-21 19:04:10";
    return l;
  }

  TempDir scratch;
};

TEST_F(OnePerBoard, ASecondInstanceEndsAtOnceAndTouchesNothing) {
  const std::unique_ptr<PtySession> clock = startClock();
  TempDir elsewhere;
  std::filesystem::create_directory_symlink(scratch.path(), elsewhere / "board");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::filesystem::path workDir;  // empty: the board folder by its own path
  };
  const std::vector<Case> cases = {
      {"a second clock", {}, {}},
      {"--once", {"--once"}, {}},
      {"--once in the board folder by another path", {"--once"}, elsewhere / "board"},
  };
  for (const Case& c : cases) {
    const std::string before = testing::treeSnapshot(scratch.path());
    Launch l = beside(c.arguments);
    if (!c.workDir.empty()) l.workDir = c.workDir;
    PipeSession second(l);
    const ExitStatus status = second.waitExit(5s);
    EXPECT_TRUE(status.exited && status.code == 3) << c.what << ": " << describe(status);
    EXPECT_EQ(second.output(), refusal + "\n") << c.what;
    // A clock's log line too: standard error is a pipe here.
    EXPECT_EQ(second.errors(), "bbstime: " + refusal + "\n") << c.what;
    EXPECT_EQ(testing::treeSnapshot(scratch.path()), before) << c.what;
    EXPECT_TRUE(clock->running()) << c.what;
  }

  // In a terminal: the line and nothing else, neither a screen nor a log line.
  PtySession inTerminal(beside({}));
  EXPECT_EQ(inTerminal.waitExit(5s).code, 3);
  EXPECT_EQ(inTerminal.output(), refusal + "\r\n");
  EXPECT_TRUE(sameSettings(inTerminal.settingsBefore(), inTerminal.settingsNow()));

  clock->send("\033x");
  EXPECT_EQ(clock->waitExit().code, 0);
  PipeSession afterTheEnd(beside({"--once"}));
  EXPECT_EQ(afterTheEnd.waitExit().code, 0) << afterTheEnd.output() << afterTheEnd.errors();
  EXPECT_EQ(scratch.read("STAMPED/WELCOME.SCR"), stamped(welcome, "07:04 PM"));
}

TEST_F(OnePerBoard, CheckTakesNoLockAndRunsBesideTheClock) {
  const std::unique_ptr<PtySession> clock = startClock();
  PipeSession check(beside({"--check"}));
  EXPECT_EQ(check.waitExit().code, 0) << check.output();
  EXPECT_TRUE(clock->running());
  clock->send("\033x");
  EXPECT_EQ(clock->waitExit().code, 0);
}

TEST(OnePerBoardUnlisted, AFolderThatCannotBeListedStillHoldsOneClock) {
  namespace fs = std::filesystem;
  const bool root = geteuid() == 0;
  if (root && !fs::exists(ProgramForNobody::nobodyPrefix().front())) {
    GTEST_SKIP() << "no setpriv to run the program as a user the folder's mode binds";
  }
  TempDir scratch;
  // The templates in a folder that may be listed: only the board folder may not.
  scratch.write("TIME.INI", timeIni("STAMPED\\", "Standard", "One", {"ART\\WELCOME.SCR"}));
  scratch.write("ART/WELCOME.SCR", welcome);
  scratch.write("STAMPED/ART/WELCOME.SCR", welcome);
  scratch.write("LOGIN.SCR", "");
  std::optional<ProgramForNobody> program;
  if (root) {
    program.emplace();
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path())) {
      ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chown(scratch.path().c_str(), 65534, 65534), 0);
  }
  // The real clock: a preloaded faketime breaks in a program whose user was changed.
  const auto plain = [&](const std::vector<std::string>& arguments) {
    Launch l;
    l.argv = {programPath()};
    l.argv.insert(l.argv.end(), arguments.begin(), arguments.end());
    l.workDir = scratch.path();
    return l;
  };
  const auto launch = [&](const std::vector<std::string>& arguments) {
    return program ? program->asNobody(arguments, scratch.path()) : plain(arguments);
  };
  // Write and search, no listing: the board folder cannot be opened.
  fs::permissions(scratch.path(), fs::perms::owner_write | fs::perms::owner_exec |
                                      fs::perms::group_write | fs::perms::group_exec |
                                      fs::perms::others_write | fs::perms::others_exec);
  struct Reopen {
    const fs::path& folder;
    ~Reopen() { fs::permissions(folder, fs::perms::owner_all); }
  } reopen{scratch.path()};

  PtySession clock(launch({}));
  ASSERT_TRUE(clock.waitFor([&] {
    const auto copy = scratch.read("STAMPED/ART/WELCOME.SCR");
    return copy && copy->find("00:00 XX") == std::string::npos;
  })) << screenDump(clock);

  PipeSession second(launch({"--once"}));
  const ExitStatus status = second.waitExit(5s);
  EXPECT_TRUE(status.exited && status.code == 3) << describe(status) << second.errors();
  EXPECT_EQ(second.output(), refusal + "\n");
  if (root) {
    // Root opens the folder, whose lock nobody holds, and meets the clock at TIME.INI.
    PipeSession rootOnce(plain({"--once"}));
    EXPECT_EQ(rootOnce.waitExit(5s).code, 3) << rootOnce.output() << rootOnce.errors();
  }
  PipeSession check(launch({"--check"}));
  EXPECT_EQ(check.waitExit().code, 0) << check.output();

  EXPECT_TRUE(clock.running());
  clock.send("\033x");
  EXPECT_EQ(clock.waitExit().code, 0);
}

}  // namespace
}  // namespace bbstime::e2e
