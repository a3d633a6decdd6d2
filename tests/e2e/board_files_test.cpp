// The real program against what others do to the board's files: copies that lead to a
// template or elsewhere through links, LOGIN.SCR as a link as root, and a start-up that a
// signal interrupts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "support/tree_snapshot.h"

namespace bbstime::e2e {
namespace {

using testing::TempDir;

// A stamping replaces the eight characters 00:00 XX with a time text of the same length, so the
// file keeps its size.
const std::string welcome = "Welcome! Our time is 00:00 XX.\r\n";

struct Outcome {
  ExitStatus status;
  std::string output, errors;
};

// The fixed time makes a run independent of the hour at which the tests run, and the streams are
// read only after the program has ended.
Outcome once(const TempDir& scratch, const std::string& option = "--once") {
  Launch l;
  l.argv = {programPath(), option};
  l.workDir = scratch.path();
  l.fakeTime = "@2026-12-21 14:34:10";
  PipeSession s(l);
  Outcome run;
  run.status = s.waitExit();
  run.output = s.output();
  run.errors = s.errors();
  return run;
}

TEST(BoardFiles, ACopyLinkedToItsTemplateIsRefusedAndNothingIsWritten) {
  TempDir scratch;
  scratch.write("TIME.INI", timeIni("STAMPED\\", "Standard", "One", {"WELCOME.SCR"}));
  scratch.write("WELCOME.SCR", welcome);
  std::filesystem::create_directory(scratch.path() / "STAMPED");
  // A hard link gives one file two names, so stamping the copy would overwrite the placeholder in
  // the template. Comparing the paths could not reveal this, as they differ.
  std::filesystem::create_hard_link(scratch.path() / "WELCOME.SCR",
                                    scratch.path() / "STAMPED/WELCOME.SCR");
  // Taken before both runs, so the comparison at the end covers the check as well as the real
  // start.
  const std::string before = testing::treeSnapshot(scratch.path());
  const Outcome check = once(scratch, "--check");
  // The check exits with the number the start would end with, and the run below must confirm it.
  EXPECT_EQ(check.status.code, 75) << check.output;
  EXPECT_NE(check.output.find("a start would end with Error 75"), std::string::npos)
      << check.output;
  const Outcome run = once(scratch);
  EXPECT_EQ(run.status.code, 75) << describe(run.status);
  EXPECT_NE(run.output.find("Error 75 at pgm-ctr:"), std::string::npos) << run.output;
  EXPECT_NE(run.errors.find("STAMPED\\WELCOME.SCR: is the same file as the template WELCOME.SCR"),
            std::string::npos)
      << run.errors;
  // Nothing written, and LOGIN.SCR not probed.
  EXPECT_EQ(testing::treeSnapshot(scratch.path()), before);
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "LOGIN.SCR"));
}

/// A private mount namespace for this process and its children, made on first use; false
/// (with the reason) where the system refuses it.
bool ownMountNamespace(std::string& why) {
  // The namespace lasts as long as the process, so one success is enough. A refusal is not
  // remembered, and the next call tries again.
  static bool made = false;
  if (made) return true;
  if (geteuid() != 0) return why = "not running as root", false;
  if (unshare(CLONE_NEWNS) != 0) return why = "unshare(CLONE_NEWNS) refused", false;
  // Mounts may still spread to the parent namespace after unshare if the root is shared. Making
  // the whole tree private has to come before the first mount, or the tmpfs could appear outside
  // the test.
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return why = "the mount namespace cannot be made private", false;
  }
  return made = true;
}

TEST(BoardFiles, AsRootACopyThatIsASymbolicLinkIsRefusedAndItsTargetUntouched) {
  std::string why;
  if (!ownMountNamespace(why)) GTEST_SKIP() << why;
  TempDir scratch;
  // The link's target lives on a tmpfs of this namespace only: nothing real is touched.
  std::filesystem::create_directory(scratch.path() / "SYSTEM");
  // The mount has to come before the write below, since it hides whatever the folder held.
  ASSERT_EQ(mount("bbstime-test", (scratch.path() / "SYSTEM").c_str(), "tmpfs", 0, "size=64k"), 0);
  scratch.write("SYSTEM/passwd", "root:x:0:0::/root:/bin/sh\n");
  scratch.write("TIME.INI", timeIni("STAMPED\\", "Standard", "One", {"WELCOME.SCR"}));
  scratch.write("WELCOME.SCR", welcome);
  std::filesystem::create_directory(scratch.path() / "STAMPED");
  std::filesystem::create_symlink(scratch.path() / "SYSTEM/passwd",
                                  scratch.path() / "STAMPED/WELCOME.SCR");
  const Outcome run = once(scratch);
  // The target has 26 bytes and the template 32, so a comparison of lengths would end with status
  // 1. Status 75 means that the link is refused before the lengths matter.
  EXPECT_EQ(run.status.code, 75) << describe(run.status);
  EXPECT_NE(run.errors.find("STAMPED\\WELCOME.SCR: is a symbolic link"), std::string::npos)
      << run.errors;
  EXPECT_EQ(scratch.read("SYSTEM/passwd"), "root:x:0:0::/root:/bin/sh\n");
  // A detached unmount works even while something there is still in use, and it runs before the
  // scratch folder goes out of scope.
  umount2((scratch.path() / "SYSTEM").c_str(), MNT_DETACH);
}

/// LOGIN.SCR as root: a link (dangling, to a file, to a device) is never followed, so
/// nothing is created or opened where it leads, and what is no plain file is refused.
/// A start and the check both end with 75 and name it.
TEST(BoardFiles, AsRootLoginScrIsNeverFollowedAsALinkAndMustBeAPlainFile) {
  std::string why;
  if (!ownMountNamespace(why)) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> plant;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {"a dangling link",
       [](const TempDir& d) {
         std::filesystem::create_symlink(d.path() / "SYSTEM/nologin", d.path() / "LOGIN.SCR");
       },
       "LOGIN.SCR: is a symbolic link"},
      {"a link to a file",
       [](const TempDir& d) {
         std::filesystem::create_symlink(d.path() / "SYSTEM/passwd", d.path() / "LOGIN.SCR");
       },
       "LOGIN.SCR: is a symbolic link"},
      {"a link to a device",
       [](const TempDir& d) {
         std::filesystem::create_symlink("/dev/null", d.path() / "LOGIN.SCR");
       },
       "LOGIN.SCR: is a symbolic link"},
      {"a FIFO",
       [](const TempDir& d) { ASSERT_EQ(mkfifo((d.path() / "LOGIN.SCR").c_str(), 0600), 0); },
       "LOGIN.SCR: is not a plain file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir scratch;
    // Where the links lead is a tmpfs of this namespace only: nothing real is touched.
    std::filesystem::create_directory(scratch.path() / "SYSTEM");
    ASSERT_EQ(mount("bbstime-test", (scratch.path() / "SYSTEM").c_str(), "tmpfs", 0, "size=64k"),
              0);
    scratch.write("SYSTEM/passwd", "root:x:0:0::/root:/bin/sh\n");
    scratch.write("TIME.INI", timeIni("STAMPED\\", "Standard", "One", {"WELCOME.SCR"}));
    scratch.write("WELCOME.SCR", welcome);
    scratch.write("STAMPED/WELCOME.SCR", welcome);
    c.plant(scratch);
    const std::string before = testing::treeSnapshot(scratch.path());
    const Outcome check = once(scratch, "--check");
    EXPECT_EQ(check.status.code, 75) << check.output;
    EXPECT_NE(check.output.find(std::string("a start would end with Error 75 (") + c.problem),
              std::string::npos)
        << check.output;
    const Outcome run = once(scratch);
    EXPECT_EQ(run.status.code, 75) << describe(run.status);
    EXPECT_NE(run.errors.find(c.problem), std::string::npos) << run.errors;
    EXPECT_EQ(testing::treeSnapshot(scratch.path()), before);
    umount2((scratch.path() / "SYSTEM").c_str(), MNT_DETACH);
  }
}

TEST(BoardFiles, AsAnotherUserACopyThatIsASymbolicLinkIsFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  TempDir scratch;
  scratch.write("TIME.INI", timeIni("STAMPED\\", "Standard", "One", {"WELCOME.SCR"}));
  scratch.write("WELCOME.SCR", welcome);
  scratch.write("LOGIN.SCR", "");
  scratch.write("ELSEWHERE/WELCOME.SCR", welcome);
  std::filesystem::create_directory(scratch.path() / "STAMPED");
  std::filesystem::create_symlink(scratch.path() / "ELSEWHERE/WELCOME.SCR",
                                  scratch.path() / "STAMPED/WELCOME.SCR");
  // The user's own rights bound where the link may lead: the target is the user's.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.path())) {
    // lchown changes the owner of the link itself, where chown would follow it to its target.
    ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
  }
  // The iterator visits what lies below the folder but not the folder itself, so that needs its
  // own call.
  ASSERT_EQ(chown(scratch.path().c_str(), 65534, 65534), 0);
  const ProgramForNobody program;
  PipeSession s(program.asNobody({"--once"}, scratch.path()));
  const ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status) << s.errors();
  const auto target = scratch.read("ELSEWHERE/WELCOME.SCR");
  ASSERT_TRUE(target.has_value());
  // The same size with the placeholder gone means that the bytes were replaced in place, through
  // the link.
  EXPECT_EQ(target->size(), welcome.size());
  EXPECT_EQ(target->find("00:00 XX"), std::string::npos) << *target;
}

/// A TIME.INI with `commas` empty items after its header: a start-up that takes long.
void hugeIni(const TempDir& scratch, std::size_t commas) {
  std::ofstream out(scratch.path() / "TIME.INI", std::ios::binary);
  out << "Output prefix\r\nSTAMPED\\\r\nTime "
         "format\r\nStandard\r\nInterval\r\nOne\r\nTemplates\r\n";
  // Whole blocks of 1 MiB are written, so the count is rounded up to the next block. The caller's
  // 512 << 20 makes 512 of them, all in front of WELCOME.SCR on its line.
  const std::string block(1 << 20, ',');
  for (std::size_t done = 0; done < commas; done += block.size()) out << block;
  out << "WELCOME.SCR\r\n[END]\r\n";
}

TEST(BoardFiles, ATerminationSignalDuringAStartUpEndsEveryModeWithinASecond) {
  TempDir scratch;
  hugeIni(scratch, std::size_t{512} << 20);
  scratch.write("WELCOME.SCR", welcome);
  for (const char* mode : {"", "--once", "--check"}) {
    SCOPED_TRACE(*mode != 0 ? mode : "clock");
    Launch l;
    l.argv = {programPath()};
    if (*mode != 0) l.argv.emplace_back(mode);
    l.workDir = scratch.path();
    PipeSession s(l);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(s.running()) << "the start-up ended before the signal";
    const auto sent = std::chrono::steady_clock::now();
    s.signal(SIGTERM);
    const ExitStatus status = s.waitExit(std::chrono::seconds(5));
    const auto took = std::chrono::steady_clock::now() - sent;
    // A check is a tool, and exits as an interrupted one does; a run ends normally.
    const int expected = std::string_view(mode) == "--check" ? 128 + SIGTERM : 0;
    EXPECT_TRUE(status.exited && status.code == expected) << describe(status);
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "LOGIN.SCR"));
  }
}

}  // namespace
}  // namespace bbstime::e2e
