// Drives, the name search and name patterns, on real directories.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "runtime/files/dos_path.h"
#include "runtime/files/file_service.h"
#include "runtime/files/name_lookup.h"
#include "support/open_files.h"
#include "support/raised.h"
#include "support/scratch_files.h"
#include "support/temp_dir.h"

namespace bbstime {
namespace {

using testing::raisedCode;
using testing::TempDir;

/// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // A null value removes the variable. The old value is copied before the change, since setenv may
  // invalidate the pointer from getenv.
  ScopedEnv(const char* name, const std::string* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // An empty old_ means the variable was not set before, which differs from set to an empty text,
  // so it is removed again.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Kept as a pointer and not copied: the name must outlive the object, as the literals used here
  // do.
  const char* name_;
  std::optional<std::string> old_;
};

class FileSearchTest : public ::testing::Test, protected testing::ScratchFiles {};

TEST_F(FileSearchTest, DriveLettersMapThroughTheEnvironment) {
  TempDir drive;
  const std::string root = drive.path().string();
  ScopedEnv mapped("BBSTIME_DRIVE_C", &root);
  ScopedEnv unmapped("BBSTIME_DRIVE_Q", nullptr);
  drive.write("bbs/Login.Scr", "login");
  drive.write("TOP.SCR", "top");

  files.openFile("c:\\BBS\\LOGIN.SCR", FileMode::Input, 1, 128);
  EXPECT_EQ(files.peekByte(1), 'l');
  files.closeFile(1);
  files.openFile("C:/bbs//login.scr", FileMode::Input, 1, 128);
  files.closeFile(1);
  files.openFile("C:top.scr", FileMode::Input, 1, 128);  // no separator: from the root too
  EXPECT_EQ(files.peekByte(1), 't');
  files.closeFile(1);
  files.openFile("C:\\BBS\\new.scr", FileMode::Binary, 1, 128);
  files.closeFile(1);
  EXPECT_TRUE(drive.exists("bbs/NEW.SCR"));
  EXPECT_EQ(raisedCode([&] { files.openFile("C:\\NOPE\\X.SCR", FileMode::Binary, 1, 128); }),
            error::pathNotFound);

  EXPECT_EQ(raisedCode([&] { files.openFile("Q:\\X.SCR", FileMode::Binary, 1, 128); }),
            error::deviceUnavailable);
  EXPECT_EQ(raisedCode([&] { files.openFile("q:X.SCR", FileMode::Input, 1, 128); }),
            error::deviceUnavailable);
  EXPECT_FALSE(testing::isOpen(files, 1));
  EXPECT_EQ(files.names().findFirstPlainFile("C:\\BBS\\*.SCR"), "Login.Scr");
  EXPECT_EQ(files.names().findFirstPlainFile("c:"), "TOP.SCR");
  EXPECT_EQ(files.names().findFirstPlainFile("Q:\\*.*"), "");
}

TEST_F(FileSearchTest, SearchFindsPlainVisibleFilesOnly) {
  dir.write(".HIDDEN.SCR", "");
  dir.write("beta.scr", "");
  dir.write("Gamma", "");
  dir.write("sub/Inner.Scr", "");
  std::filesystem::create_directory(dir / "ALPHA.SCR");
  std::filesystem::create_directory_symlink(dir / "sub", dir / "DIRLINK.SCR");
  std::filesystem::create_symlink(dir / "nowhere", dir / "DANGLING.SCR");
  ASSERT_EQ(mkfifo((dir / "FIFO.SCR").c_str(), 0644), 0);
  std::filesystem::create_symlink(dir / "Gamma", dir / "LINK.SCR");

  struct Case {
    const char* pattern;
    const char* found;
  };
  const Case cases[] = {
      {"*.SCR", "LINK.SCR"},  // a link to a plain file counts; the rest are no plain files
      {"*.*", "Gamma"},       // every name, also one without a dot
      {"*", "Gamma"},
      {"B*", "beta.scr"},
      {"?AMMA", "Gamma"},
      {"?AMM", ""},
      {"GAMMA?", ""},
      {"*A.S*R", "beta.scr"},
      {"*.HIDDEN.SCR", ""},
      {"ALPHA.SCR", ""},
      {"FIFO.SCR", ""},
      {"DANGLING.SCR", ""},
      {"DIRLINK.SCR", ""},
      {"sub\\", "Inner.Scr"},
      {"SUB/", "Inner.Scr"},
      {"sub\\*.*", "Inner.Scr"},
      {"SUB\\I*", "Inner.Scr"},
      {"NOSUB\\*.*", ""},
      {"", ""},
  };
  // Kept listings find exactly what fresh ones do.
  for (const bool keep : {false, true}) {
    files.names().keepListings(keep);
    for (const Case& c : cases) {
      EXPECT_EQ(files.names().findFirstPlainFile(c.pattern), c.found)
          << c.pattern << (keep ? ", kept" : "");
    }
  }
}

TEST_F(FileSearchTest, AKeptListingSaysWhatAStatWouldOnceItsFolderIsShownSearchable) {
  dir.write("A.SCR", "");
  dir.write("B.SCR", "");
  dir.write("sub/C.SCR", "");
  std::filesystem::create_directory(dir / "D.SCR");
  std::filesystem::create_symlink(dir / "A.SCR", dir / "E.SCR");
  files.names().keepListings(true);
  const int before = fileSystem.calls(testing::SysCall::stat);
  EXPECT_EQ(files.names().findFirstPlainFile("A.SCR"), "A.SCR");  // the folder shown searchable
  EXPECT_EQ(files.names().findFirstPlainFile("b.scr"), "B.SCR");
  EXPECT_EQ(files.names().findFirstPlainFile("D.SCR"), "");  // a directory by its listing
  EXPECT_EQ(fileSystem.calls(testing::SysCall::stat), before + 1);
  EXPECT_EQ(files.names().findFirstPlainFile("E.SCR"), "E.SCR");       // a link: only stat knows
  EXPECT_EQ(files.names().findFirstPlainFile("SUB\\C.SCR"), "C.SCR");  // another folder, shown anew
  EXPECT_EQ(fileSystem.calls(testing::SysCall::stat), before + 3);
  files.names().keepListings(false);
  EXPECT_EQ(files.names().findFirstPlainFile("B.SCR"), "B.SCR");  // a fresh listing proves nothing
  EXPECT_EQ(fileSystem.calls(testing::SysCall::stat), before + 4);
}

TEST_F(FileSearchTest, AWholeNameFindsTheFirstPlainFileOfItsCaseVariantsInByteOrder) {
  std::filesystem::create_directory(dir / "A.SCR");
  dir.write("A.scr", "");
  dir.write("a.SCR", "");
  dir.write("B_", "");
  dir.write("b[", "");
  dir.write("AB", "");
  dir.write("ab.", "");
  std::filesystem::create_directory(dir / "X");
  dir.write("x", "");
  for (const bool keep : {false, true}) {
    files.names().keepListings(keep);
    // Three searches each: a kept listing answers the later ones in its upper-case order.
    for (int round = 0; round < 3; ++round) {
      const char* kept = keep ? ", kept" : "";
      EXPECT_EQ(files.names().findFirstPlainFile("a.scr"), "A.scr") << round << kept;
      EXPECT_EQ(files.names().findFirstPlainFile("b_"), "B_") << round << kept;
      EXPECT_EQ(files.names().findFirstPlainFile("B["), "b[") << round << kept;
      EXPECT_EQ(files.names().findFirstPlainFile("Ab"), "AB") << round << kept;
      EXPECT_EQ(files.names().findFirstPlainFile("X"), "x") << round << kept;
      EXPECT_EQ(files.names().findFirstPlainFile("A"), "") << round << kept;
      EXPECT_EQ(files.names().findFirstPlainFile("AB.SCR"), "") << round << kept;
    }
  }
}

TEST_F(FileSearchTest, AFolderNotShownSearchableHasEachRegularNameStated) {
  // A folder that may be listed but not searched refuses each stat with EACCES: the
  // names are dropped, as no plain file is visible there.
  dir.write("A.SCR", "");
  dir.write("B.SCR", "");
  files.names().keepListings(true);
  fileSystem.failNext(testing::SysCall::stat, EACCES, 2);
  EXPECT_EQ(files.names().findFirstPlainFile("A.SCR"), "");
  EXPECT_EQ(files.names().findFirstPlainFile("B.SCR"), "");
  EXPECT_EQ(files.names().findFirstPlainFile("B.SCR"), "B.SCR");
  fileSystem.failNext(testing::SysCall::stat, EIO);
  EXPECT_EQ(files.names().findFirstPlainFile("A.SCR"), "A.SCR");  // shown searchable: no stat made
}

TEST(ListedKinds, TheRealListingTellsEachKind) {
  TempDir dir;
  dir.write("PLAIN", "");
  std::filesystem::create_directory(dir / "FOLDER");
  std::filesystem::create_symlink(dir / "PLAIN", dir / "LINK");
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0644), 0);
  PosixFileSystem real;
  const auto listing = real.listDirectory(dir.path().string());
  ASSERT_TRUE(listing.ok());
  std::map<std::string, ListedKind> kinds;
  for (const ListedEntry& entry : listing.value) kinds[entry.name] = entry.kind;
  // A file system that does not say may answer unknown for any of them.
  const auto either = [&](const char* name, ListedKind kind) {
    return kinds.at(name) == kind || kinds.at(name) == ListedKind::unknown;
  };
  EXPECT_EQ(kinds.size(), 4u);
  EXPECT_TRUE(either("PLAIN", ListedKind::regular));
  EXPECT_TRUE(either("FOLDER", ListedKind::directory));
  EXPECT_TRUE(either("LINK", ListedKind::symbolicLink));
  EXPECT_TRUE(either("FIFO", ListedKind::other));
}

TEST_F(FileSearchTest, SearchOfAnAbsoluteDirectoryAndOfDevicesFindsNothingElse) {
  EXPECT_EQ(files.names().findFirstPlainFile("/DEV/NULL"), "");
  EXPECT_EQ(files.names().findFirstPlainFile("/dev/full"), "");
  EXPECT_EQ(files.names().findFirstPlainFile("/DEV/ZER?"), "");
  dir.write("ONLY.TXT", "");
  EXPECT_EQ(files.names().findFirstPlainFile(dir.path().string() + "/"), "ONLY.TXT");
}

TEST(NamePattern, WholeNamesIgnoringCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool fits;
  };
  const Case cases[] = {
      {"*.*", "NODOT", true},     {"*.*", "", true},
      {"*", "a.b.c", true},       {"*.SCR", "x.scr", true},
      {"*.SCR", "x.scrx", false}, {"*.SCR", ".SCR", true},
      {"A*B*C", "AxxBxxC", true}, {"A*B*C", "AxxBxxCx", false},
      {"A*C", "ABCBC", true},     {"?", "", false},
      {"?", "\xE9", true},        {"??.*", "AB.C", true},
      {"??.*", "A.BC", false},    {"\xE9*", "\xC9X", false},
      {"abc", "ABC", true},       {"*X", "XXXX", true},
      {"**", "", true},           {"?*?", "A", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamePattern(c.pattern).matches(c.name), c.fits) << c.pattern << " / " << c.name;
  }
}

}  // namespace
}  // namespace bbstime
