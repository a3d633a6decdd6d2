/*
 * Holds the check, which predicts what a start would do, to the behaviour of a real start. For
 * each row of the case table the same tree is built twice: check() reports on one, realStart()
 * runs the program on the other, and the statuses and any error line must agree, while snapshots
 * show that the checked tree did not change. The later tests cover linked and shared copies, names
 * with control bytes, refusals injected through a faulty file system, and a stop by signal. Paths
 * in TIME.INI are relative, so the current directory has to be the tree during each run.
 */
#include "driver/check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/program.h"
#include "driver/program_state.h"
#include "runtime/console/console.h"
#include "runtime/console/keys.h"
#include "runtime/files/file_service.h"
#include "runtime/files/forwarding_file_system.h"
#include "runtime/os/posix_file_system.h"
#include "support/fakes.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace bbstime {
namespace {

using testing::ScopedChdir;
using testing::TempDir;

const std::string iniHead =
    "Output prefix\r\nOUT\\\r\nTime format\r\nMilitary\r\nInterval\r\nFive\r\n";

// `head` must hold exactly six items and end with a line end, since "Templates" has to be item 7
// for the names to begin at item 8.
std::string ini(const std::vector<std::string>& names, const std::string& head = iniHead) {
  std::string text = head + "Templates\r\n";
  for (const std::string& name : names) text += name + "\r\n";
  return text + "[END]\r\n";
}

// From check() `output` is the whole report; from realStart() it is the error line alone, empty
// when the run ended without one.
struct Outcome {
  int status = -1;
  std::string output;
};

// `fileSystem` lets a test put a faulty file system in place of the plain one; null means the
// plain one.
Outcome check(const TempDir& dir, FileSystem* fileSystem = nullptr) {
  ScopedChdir inside(dir.path());
  PosixFileSystem posix;
  ByteString report;
  PosixProcessFacts drives;
  const int status = runCheck(fileSystem != nullptr ? *fileSystem : posix, drives, report);
  return {status, report};
}

/// A real start on the tree, ended by a key at once: the status and the report row.
Outcome realStart(const TempDir& dir) {
  ScopedChdir inside(dir.path());
  testing::TestConsole t;
  testing::ScriptedClock clock({ClockReading{14, 35, 0, 0}});
  PosixFileSystem fileSystem;
  PosixProcessFacts drives;
  FileService files(fileSystem, drives);
  Services services{t.console, clock, files};
  // Alt-X ends the clock loop at its first pass, and is the key the problem screen waits for.
  t.keys.push(quitKey());
  Outcome outcome;
  outcome.status = runProgram(services);
  // The error report is read back from the console's grid. A row is padded with blanks, which are
  // cut here because the check's report has the line without them.
  for (int row = 1; row <= gridRows; ++row) {
    const ByteString text = t.text(row);
    if (text.starts_with("Error")) outcome.output = text.substr(0, text.find_last_not_of(' ') + 1);
  }
  return outcome;
}

// `build` runs on two separate directories and must make the same tree in both. `status` is
// expected of the check and of the start alike: 0 when copies would be stamped, 1 for the problem
// screen, otherwise the error code.
struct Case {
  const char* what;
  std::function<void(const TempDir&)> build;
  int status;
  std::vector<std::string> lines;  // each must appear in the output
};

const std::vector<Case> cases = {
    {"copies that match",
     [](const TempDir& d) {
       d.write("TIME.INI", ini({"A.SCR", "B.SCR"}));
       // 11 bytes: "at " and an eight-byte placeholder. The time and three blanks in the copy fill
       // the same eight bytes, so the lengths agree although the contents differ.
       d.write("A.SCR", "at 00:00 XX");
       d.write("OUT/A.SCR", "at 14:35   ");
       d.write("B.SCR", "plain");
       d.write("OUT/B.SCR", "plain");
       d.write("LOGIN.SCR", "");
     },
     0,
     {"A.SCR: 11 bytes, 1 placeholder; copy OUT\\A.SCR: 11 bytes; ok\n",
      "B.SCR: 5 bytes, 0 placeholders; copy OUT\\B.SCR: 5 bytes; no placeholder\n",
      "verdict: a start would stamp 2 copies every FIVE minutes in the 24-hour form; "
      "LOGIN.SCR exists\n"}},
    {"a copy of another length",
     [](const TempDir& d) {
       d.write("TIME.INI", ini({"A.SCR"}));
       d.write("A.SCR", "at 00:00 XX");
       // 5 bytes against 11. The lengths alone decide, so nothing is stamped and LOGIN.SCR is not
       // reached.
       d.write("OUT/A.SCR", "short");
     },
     1,
     {"A.SCR: 11 bytes, 1 placeholder; copy OUT\\A.SCR: 5 bytes; lengths differ\n",
      "verdict: a start would show the problem screen and stamp nothing (A.SCR is 11 bytes "
      "but its copy OUT\\A.SCR is 5); LOGIN.SCR would not be created\n"}},
    {"missing copies and no LOGIN.SCR",
     [](const TempDir& d) {
       // A start creates a missing copy empty. For A.SCR that is 0 bytes against 11, which brings
       // the problem screen; for the empty E.SCR it is 0 against 0, which passes. One mismatch is
       // enough for status 1.
       d.write("TIME.INI", ini({"A.SCR", "E.SCR"}, "p\r\nOUT\\\r\nf\r\nX\r\ni\r\nTEN\r\n"));
       d.write("A.SCR", "at 00:00 XX");
       d.write("E.SCR", "");
       // Makes the folder OUT exist. Without it the outcome would be Error 76, as in the case of
       // the missing copy folder.
       d.write("OUT/KEEP", "");
     },
     1,
     {"A.SCR: 11 bytes, 1 placeholder; copy OUT\\A.SCR: missing; copy missing (a start "
      "creates it empty, so the problem screen follows)\n",
      "E.SCR: 0 bytes, 0 placeholders; copy OUT\\E.SCR: missing; copy missing (a start "
      "creates it empty)\n"}},
    {"missing copies of empty templates",
     [](const TempDir& d) {
       d.write("TIME.INI", ini({"E.SCR"}, "p\r\nOUT\\\r\nf\r\nX\r\ni\r\nONE\r\n"));
       d.write("E.SCR", "");
       d.write("OUT/KEEP", "");
     },
     0,
     {"verdict: a start would stamp 1 copy every ONE minute in the 12-hour form; LOGIN.SCR "
      "would be created, empty\n"}},
    {"no TIME.INI",
     [](const TempDir&) {},
     error::fileNotFound,
     {"verdict: a start would end with Error 53 (TIME.INI: "}},
    {"a TIME.INI that ends early",
     [](const TempDir& d) { d.write("TIME.INI", "p\r\nOUT\\\r\nf\r\n"); },
     error::noItemLeft,
     {"verdict: a start would end with Error 62"}},
    {"a copy folder that is missing",
     [](const TempDir& d) {
       d.write("TIME.INI", ini({"A.SCR"}));
       d.write("A.SCR", "at 00:00 XX");
     },
     error::pathNotFound,
     {"copy OUT\\A.SCR: missing; copy missing (and so is its folder or drive)\n",
      "verdict: a start would end with Error 76"}},
    {"an unmapped drive",
     [](const TempDir& d) {
       // The case needs drive Q to have no mapping in the environment the tests run in.
       d.write("TIME.INI", ini({"A.SCR"}, "p\r\nQ:\\OUT\\\r\nf\r\nX\r\ni\r\nONE\r\n"));
       d.write("A.SCR", "at 00:00 XX");
     },
     error::deviceUnavailable,
     {"verdict: a start would end with Error 68"}},
    {"a folder in place of a copy",
     [](const TempDir& d) {
       d.write("TIME.INI", ini({"A.SCR"}));
       d.write("A.SCR", "at 00:00 XX");
       // The file inside turns OUT/A.SCR itself into a folder.
       d.write("OUT/A.SCR/KEEP", "");
     },
     error::accessRefused,
     {"A.SCR: 11 bytes, 1 placeholder; copy OUT\\A.SCR: a folder; no file can be stamped there\n",
      "verdict: a start would end with Error 75 (OUT\\A.SCR: is a folder)"}},
    {"names that match no plain file",
     [](const TempDir& d) {
       d.write("TIME.INI",
               ini({"A.SCR", "GOODBY.SCR", "OUT", "NOPE\\X.SCR", "*.XYZ", ".HID", "Q:X.SCR"}));
       // Only this name of the seven is kept. The number in each warning is the place in the whole
       // list, kept names included, so GOODBY.SCR is name 2. Skipped names do not fail the check:
       // the status stays 0 and the verdict counts one copy.
       d.write("A.SCR", "at 00:00 XX");
       d.write("OUT/A.SCR", "at 00:00 XX");
       // Exists as a plain file, so the warning comes from the leading dot and not from a missing
       // file.
       d.write(".HID", "");
     },
     0,
     {"warning: skipped: GOODBY.SCR (name 2): no such file\n",
      "warning: skipped: OUT (name 3): a folder, not a file\n",
      "warning: skipped: NOPE\\X.SCR (name 4): no such folder\n",
      "warning: skipped: *.XYZ (name 5): matches no plain file\n",
      "warning: skipped: .HID (name 6): a hidden name, never matched\n",
      "warning: skipped: Q:X.SCR (name 7): no such drive\n",
      "verdict: a start would stamp 1 copy every FIVE minutes"}},
    {"a folder named LOGIN.SCR",
     [](const TempDir& d) {
       d.write("TIME.INI", ini({"A.SCR"}));
       d.write("A.SCR", "at 00:00 XX");
       d.write("OUT/A.SCR", "at 00:00 XX");
       d.write("LOGIN.SCR/KEEP", "");
     },
     error::accessRefused,
     {"verdict: a start would end with Error 75"}},
    {"a FIFO named LOGIN.SCR",
     [](const TempDir& d) {
       d.write("TIME.INI", ini({"A.SCR"}));
       d.write("A.SCR", "at 00:00 XX");
       d.write("OUT/A.SCR", "at 00:00 XX");
       // ASSERT_EQ returns from the function it stands in, which compiles here because the lambda
       // returns void. Opening a FIFO for one direction can wait for its other end, so this case
       // also shows that neither the check nor the start hangs on it.
       ASSERT_EQ(mkfifo((d.path() / "LOGIN.SCR").c_str(), 0600), 0);
     },
     error::accessRefused,
     {"verdict: a start would end with Error 75 (LOGIN.SCR: is not a plain file); LOGIN.SCR "
      "exists\n"}},
};

TEST(Check, TellsWhatARealStartDoesAndChangesNothing) {
  for (const Case& c : cases) {
    // Two trees, because a start writes copies and LOGIN.SCR; run on the same tree, it would spoil
    // the comparison with the snapshot.
    TempDir checked, started;
    c.build(checked);
    c.build(started);
    const std::string before = testing::treeSnapshot(checked.path());
    const Outcome told = check(checked);
    EXPECT_EQ(testing::treeSnapshot(checked.path()), before) << c.what;
    EXPECT_EQ(told.status, c.status) << c.what << "\n" << told.output;
    for (const std::string& line : c.lines) {
      EXPECT_NE(told.output.find(line), std::string::npos) << c.what << ": " << line << "\n"
                                                           << told.output;
    }
    const Outcome real = realStart(started);
    // This holds for every case; the error line is compared only where the start printed one.
    EXPECT_EQ(real.status, told.status) << c.what;
    if (!real.output.empty()) {
      // The same report line, location and all: the check ran the start-up's own calls.
      EXPECT_TRUE(told.output.ends_with("\n" + real.output + "\n")) << c.what << "\n"
                                                                    << told.output;
    }
  }
}

TEST(Check, WarnsOfCopiesThatAreTemplatesSharedOrLinks) {
  TempDir dir;
  dir.write("TIME.INI",
            ini({"A.SCR", "B.SCR", "C.SCR", "D.SCR"}, "p\r\n\r\nf\r\nX\r\ni\r\nONE\r\n"));
  // The empty line after "p" in TIME.INI is an empty prefix, so each copy has the very name of its
  // template and stamping would write into the template.
  dir.write("A.SCR", "at 00:00 XX");
  dir.write("B.SCR", "at 00:00 XX");
  dir.write("D.SCR", "at 00:00 XX");
  // A link's target is resolved from the link's own folder, so C.SCR leads to the A.SCR beside it.
  // That makes C.SCR a link, a template and a copy shared with A.SCR at once, hence its three
  // warnings.
  std::filesystem::create_symlink("A.SCR", dir / "C.SCR");
  const Outcome told = check(dir);
  // A start refuses the first copy that is a template's file, as the check predicts.
  EXPECT_EQ(told.status, error::accessRefused);
  for (const char* line : {
           "verdict: a start would end with Error 75 (A.SCR: is the same file as the template "
           "A.SCR",
           "warning: the copy A.SCR of A.SCR is the template A.SCR itself: stamping overwrites "
           "its placeholders, so they are gone at the next start\n",
           "warning: the copy C.SCR of C.SCR is the template A.SCR through a link",
           "warning: A.SCR and C.SCR share one copy, C.SCR",
           "warning: the copy C.SCR of C.SCR is a symbolic link\n",
       }) {
    EXPECT_NE(told.output.find(line), std::string::npos) << line << "\n" << told.output;
  }
}

TEST(Check, CopiesSharedOrLinkedToEachOtherAreAllowedAndWarned) {
  TempDir dir;
  dir.write("TIME.INI", ini({"A.SCR", "B.SCR", "C.SCR"}));
  for (const char* name : {"A.SCR", "B.SCR", "C.SCR"}) dir.write(name, "at 00:00 XX");
  // B's copy is A's; C's copy is a hard link to A's.
  std::filesystem::create_directories(dir / "OUT");
  dir.write("OUT/A.SCR", "at 00:00 XX");
  std::filesystem::create_hard_link(dir / "OUT/A.SCR", dir / "OUT/C.SCR");
  // The target is relative to OUT, so this leads to OUT/A.SCR and not to the template of that
  // name.
  std::filesystem::create_symlink("A.SCR", dir / "OUT/B.SCR");
  const Outcome told = check(dir);
  // As root a copy that is a symbolic link is refused; as another user it is followed.
  const bool root = geteuid() == 0;
  EXPECT_EQ(told.status, root ? error::accessRefused : 0) << told.output;
  for (const char* line : {
           "warning: A.SCR and B.SCR share one copy, OUT\\B.SCR",
           "warning: A.SCR and C.SCR share one copy, OUT\\C.SCR",
       }) {
    EXPECT_NE(told.output.find(line), std::string::npos) << line << "\n" << told.output;
  }
  // With a plain file in place of the symbolic link, the status is 0 for root as well. The hard
  // link is still there, so it is shown to be allowed on its own.
  std::filesystem::remove(dir / "OUT/B.SCR");
  dir.write("OUT/B.SCR", "at 00:00 XX");
  EXPECT_EQ(check(dir).status, 0);
}

TEST(Check, NamesWithControlBytesAreShownEscaped) {
  TempDir dir;
  // ESC [2J is the terminal sequence that clears the screen; printed raw, the name would wipe the
  // report from a terminal. The report has to spell the byte as \x1B.
  dir.write("TIME.INI", ini({"A\x1b[2J.SCR"}, "p\r\n\r\nf\r\nX\r\ni\r\nONE\r\n"));
  dir.write("A\x1b[2J.SCR", "x");
  const Outcome told = check(dir);
  EXPECT_NE(told.output.find("A\\x1B[2J.SCR: 1 byte"), std::string::npos) << told.output;
  // Searches the whole report, since the name can also turn up in warnings and in the verdict.
  EXPECT_EQ(told.output.find('\x1b'), std::string::npos);
}

TEST(Check, ACopyTheProcessMayNotWriteIsTheErrorItsFirstStampingMeets) {
  TempDir dir;
  dir.write("TIME.INI", ini({"A.SCR"}));
  dir.write("A.SCR", "at 00:00 XX");
  dir.write("OUT/A.SCR", "at 00:00 XX");
  // Root may write any file: the refusal of a read-only copy or mount is injected.
  for (const int errnum : {EACCES, EROFS}) {
    // Both rounds use one tree, which works only because the check leaves it unchanged, as the end
    // of each round verifies. The file systems are new each time, so no injected fault carries
    // over.
    PosixFileSystem posix;
    testing::FaultyFileSystem faulty(posix);
    faulty.failCall(testing::SysCall::writeRefusal, 1, errnum, 10);
    const std::string before = testing::treeSnapshot(dir.path());
    const Outcome told = check(dir, &faulty);
    // A refused write gives the same error for EACCES and EROFS, unlike a refused creation, where
    // the next test expects two different codes.
    EXPECT_EQ(told.status, error::accessRefused) << errnum;
    EXPECT_NE(told.output.find("verdict: a start would end with Error 75 (OUT\\A.SCR: "),
              std::string::npos)
        << told.output;
    // The stamping comes after LOGIN.SCR was made.
    EXPECT_NE(told.output.find("; LOGIN.SCR would be created, empty\nError 75 at pgm-ctr: "),
              std::string::npos)
        << told.output;
    EXPECT_EQ(testing::treeSnapshot(dir.path()), before);
  }
}

TEST(Check, ACreationTheFolderWouldRefuseIsTheErrorAStartMeets) {
  TempDir dir;
  dir.write("TIME.INI", ini({"A.SCR"}));
  dir.write("A.SCR", "at 00:00 XX");
  // OUT exists but A.SCR has no copy in it, so a start would have to create one, and that creation
  // is what gets refused.
  dir.write("OUT/KEEP", "");
  // The two refusals map to different errors here, so each errno is paired with its own code.
  for (const auto& [errnum, code] : std::vector<std::pair<int, ErrorCode>>{
           {EACCES, error::accessRefused}, {EROFS, error::lockedOrReadOnly}}) {
    PosixFileSystem posix;
    testing::FaultyFileSystem faulty(posix);
    faulty.failCall(testing::SysCall::creationRefusal, 1, errnum, 10);
    const std::string before = testing::treeSnapshot(dir.path());
    EXPECT_EQ(check(dir, &faulty).status, code);
    EXPECT_EQ(testing::treeSnapshot(dir.path()), before);
  }
}

/// Asks the end, as a termination signal would, at the first open of a path ending in
/// `name`.
class StopAtOpen : public ForwardingFileSystem {
 public:
  StopAtOpen(FileSystem& inner, std::string name, int number)
      : ForwardingFileSystem(inner), name_(std::move(name)), number_(number) {}
  // The stop is asked before the call is passed on, and the file is still opened as usual. The
  // check therefore meets no file error and can end early only by looking at the signal requests
  // itself.
  SysResult<int> open(const std::string& path, OpenAccess access, bool create,
                      FinalLink link) override {
    if (path.ends_with(name_)) asked.stop(number_);
    return ForwardingFileSystem::open(path, access, create, link);
  }
  // Public so that the test can hand its requests() to runCheck; open() above records the signal
  // in it.
  testing::AskedSignals asked;

 private:
  std::string name_;
  int number_;
};

TEST(Check, AStopEndsItAsAnInterruptedToolDoesWithNoVerdict) {
  TempDir dir;
  dir.write("TIME.INI", ini({"A.SCR"}));
  dir.write("A.SCR", "at 00:00 XX");
  dir.write("OUT/A.SCR", "at 00:00 XX");
  struct Case {
    const char* name;  // at its open: while TIME.INI is read, or once the set was tried
    int number;
  };
  // The two names stop the check at different stages. LOGIN.SCR is opened late, when the templates
  // and copies have already been gone through, so a verdict is close and must still be withheld.
  for (const Case& c : {Case{"TIME.INI", SIGINT}, Case{"LOGIN.SCR", SIGTERM}}) {
    ScopedChdir inside(dir.path());
    PosixFileSystem posix;
    StopAtOpen stopping(posix, c.name, c.number);
    PosixProcessFacts process;
    ByteString report;
    const int status = runCheck(stopping, process, report, {}, stopping.asked.requests());
    // The usual shell convention for a program ended by a signal: 128 + 2 = 130 for SIGINT, 128 +
    // 15 = 143 for SIGTERM.
    EXPECT_EQ(status, 128 + c.number) << c.name;
    EXPECT_TRUE(report.ends_with("verdict: none, the check was stopped by a signal\n"))
        << c.name << ": " << report;
    // The closing line alone would not prove it: a prediction printed before the stop was noticed
    // would stand further up in the report.
    EXPECT_EQ(report.find("verdict: a start"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace bbstime
