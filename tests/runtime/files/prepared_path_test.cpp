/*
 * Checks that PreparedPath settles once what the text of a path decides and leaves to each open
 * what depends on the disk. The first tests look at the text alone: parts, drive letter, device
 * names and forbidden characters. The later ones open one prepared path several times through
 * FileService while files, spellings or drive roots change in between, so a remembered answer
 * would show as a wrong result.
 */
#include "runtime/files/prepared_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/files/file_service.h"
#include "support/memory_file_system.h"
#include "support/open_files.h"
#include "support/raised.h"
#include "support/scratch_files.h"

namespace bbstime {
namespace {

using testing::MemoryFileSystem;
using testing::raisedCode;

TEST(ExactPathText, TheTextAloneSaysWhereTheExactFormLeads) {
  struct Case {
    const char* prepared;
    char drive;
    const char* directory;
    const char* name;
    bool endsAtDirectory;
  };
  // Runs of either separator collapse to one slash, while ".." and "." are kept as they stand.
  // Without a drive a leading separator stays in the directory ("/BBS"); after a drive it goes,
  // since the directory then counts from the drive's root. The letter comes back in upper case,
  // and 0 means no drive.
  const Case cases[] = {
      {"A.SCR", 0, "", "A.SCR", false},
      {"OUT/A.SCR", 0, "OUT", "A.SCR", false},
      {"OUT\\\\SUB//A.SCR", 0, "OUT/SUB", "A.SCR", false},
      {"\\BBS\\A.SCR", 0, "/BBS", "A.SCR", false},
      {"..\\.\\A", 0, "../.", "A", false},
      {"OUT\\", 0, "OUT", "", true},
      {"C:A.SCR", 'C', "", "A.SCR", false},
      {"c:\\OUT\\A.SCR", 'C', "OUT", "A.SCR", false},
      {"C:", 'C', "", "", true},
  };
  for (const Case& c : cases) {
    const ExactPathText text = exactPathText(c.prepared);
    EXPECT_EQ(text.drive, c.drive) << c.prepared;
    EXPECT_EQ(text.belowRoot.directory, c.directory) << c.prepared;
    EXPECT_EQ(text.belowRoot.name, c.name) << c.prepared;
    EXPECT_EQ(text.belowRoot.endsAtDirectory, c.endsAtDirectory) << c.prepared;
  }
}

TEST(PreparedPath, HoldsWhatTheTextDecides) {
  const PreparedPath plain("out\\a.scr");
  EXPECT_EQ(plain.given(), "out\\a.scr");
  EXPECT_EQ(plain.prepared(), "OUT\\A.SCR");
  EXPECT_TRUE(plain.nameAllowed());
  EXPECT_FALSE(plain.device());
  EXPECT_EQ(plain.exactNative(), "OUT/A.SCR");
  // Of these two only "null:" names a device; "nul:x" does not, and the recognised name comes back
  // upper-cased with its colon.
  EXPECT_EQ(PreparedPath("nul:x").device(), std::nullopt);
  EXPECT_EQ(PreparedPath("null:").device(), ByteString("NULL:"));
  EXPECT_EQ(PreparedPath("C:\\A").exactNative(), "");  // the root is asked at each open
  for (const ByteString& bad :
       {ByteString(), ByteString("A*"), ByteString("A?"), ByteString("A\0B", 3)}) {
    EXPECT_FALSE(PreparedPath(bad).nameAllowed());
  }
}

class PreparedPathOpen : public ::testing::Test, protected testing::ScratchFiles {};

TEST_F(PreparedPathOpen, EachOpenFindsTheNameAsTheFolderHoldsItThen) {
  const PreparedPath copy("out\\a.scr");
  dir.write("out/A.scr", "first");
  files.openFile(copy, FileMode::Binary, 1, 128);
  EXPECT_EQ(files.readBytes(1, 10), "first");
  EXPECT_EQ(files.pathOf(1), "out\\a.scr");
  files.closeFile(1);

  // Renamed in another case between two opens: the second finds the new name.
  std::filesystem::rename(dir / "out/A.scr", dir / "out/a.SCR");
  files.openFile(copy, FileMode::Binary, 1, 128);
  EXPECT_EQ(files.readBytes(1, 10), "first");
  files.closeFile(1);
  // The open found the file under its own spelling and created no second one under the prepared
  // name.
  EXPECT_FALSE(dir.exists("OUT/A.SCR"));

  // An exact match made since wins over the case-blind one.
  dir.write("OUT/A.SCR", "exact");
  files.openFile(copy, FileMode::Binary, 1, 128);
  EXPECT_EQ(files.readBytes(1, 10), "exact");
  files.closeFile(1);

  // Gone altogether: the next open creates it under its prepared name, in the folder
  // named exactly.
  std::filesystem::remove(dir / "out/a.SCR");
  std::filesystem::remove(dir / "OUT/A.SCR");
  files.openFile(copy, FileMode::Binary, 1, 128);
  files.closeFile(1);
  EXPECT_EQ(dir.read("OUT/A.SCR"), "");
  EXPECT_FALSE(dir.exists("out/A.SCR"));
}

TEST_F(PreparedPathOpen, RefusalsAreRaisedAtEachOpenAndClaimNoNumber) {
  // Building a path from a bad name raises nothing; the open does, and the second round shows that
  // the first refusal left nothing behind.
  const PreparedPath badName("A*.SCR");
  const PreparedPath missingFolder("NODIR\\A.SCR");
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(raisedCode([&] { files.openFile(badName, FileMode::Binary, 1, 128); }),
              error::badFileName);
    EXPECT_EQ(raisedCode([&] { files.openFile(missingFolder, FileMode::Binary, 1, 128); }),
              error::pathNotFound);
    EXPECT_FALSE(testing::isOpen(files, 1));
  }
}

TEST(PreparedPathDrive, TheDrivesRootIsAskedAtEachOpen) {
  MemoryFileSystem memory;
  memory.addFile("ONE/A.SCR", "one");
  memory.addFile("TWO/a.scr", "two");
  FileService files(memory, memory);
  const PreparedPath copy("D:A.SCR");
  EXPECT_EQ(raisedCode([&] { files.openFile(copy, FileMode::Binary, 1, 128); }),
            error::deviceUnavailable);
  EXPECT_FALSE(testing::isOpen(files, 1));
  memory.mapDrive('D', "ONE");
  files.openFile(copy, FileMode::Binary, 1, 128);
  EXPECT_EQ(files.readBytes(1, 10), "one");
  files.closeFile(1);
  // The same object now leads to the other folder, where a.scr is found for A.SCR without regard
  // to case, so the root was not kept from the last open.
  memory.mapDrive('D', "TWO");
  files.openFile(copy, FileMode::Binary, 1, 128);
  EXPECT_EQ(files.readBytes(1, 10), "two");
  files.closeFile(1);
}

}  // namespace
}  // namespace bbstime
