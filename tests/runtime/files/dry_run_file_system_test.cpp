#include "runtime/files/dry_run_file_system.h"

#include <gtest/gtest.h>

#include "runtime/files/copy_writes.h"
#include "runtime/files/file_service.h"
#include "runtime/os/posix_file_system.h"
#include "support/faulty_file_system.h"
#include "support/raised.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"

namespace bbstime {
namespace {

using testing::raisedCode;
using testing::TempDir;

TEST(DryRunFileSystem, OpensReadsAndMeasuresAsARunDoesButChangesNothing) {
  TempDir dir;
  testing::ScopedChdir inside(dir.path());
  dir.write("HAVE.SCR", "twelve bytes");
  dir.write("OUT/KEEP", "");
  const std::string before = testing::treeSnapshot(dir.path());
  PosixFileSystem posix;
  testing::FaultyFileSystem counted(posix);  // fails nothing
  DryRunFileSystem dryRun(counted);
  PosixProcessFacts drives;
  FileService files(dryRun, drives);

  files.openFile("have.scr", FileMode::Binary, 1, 1);
  EXPECT_EQ(files.fileLength(1), 12);
  EXPECT_EQ(files.readBytes(1, 100), "twelve bytes");
  files.closeFile(1);
  // A file the process may write takes a copy's write (its reservation too) as done;
  // the disk keeps what it had.
  StampedCopy copy("have.scr");
  EXPECT_EQ(
      raisedCode([&] {
        CopyWrites(files, 1, [](const ByteString&, const FileStatus&) {}).write(copy, "TWELVE");
      }),
      0);
  EXPECT_TRUE(copy.reserved.known);

  // A missing file opens as the empty file a run would create.
  files.openFile("OUT\\NEW.SCR", FileMode::Binary, 2, 1);
  EXPECT_EQ(files.fileLength(2), 0);
  EXPECT_EQ(files.readBytes(2, 100), "");
  files.closeFile(2);
  // Only asked whether the folder would take it: the file is imagined.
  EXPECT_EQ(counted.calls(testing::SysCall::creationRefusal), 1);

  EXPECT_EQ(raisedCode([&] { files.openFile("GONE\\NEW.SCR", FileMode::Binary, 1, 1); }),
            error::pathNotFound);
  EXPECT_EQ(raisedCode([&] { files.openFile("OUT", FileMode::Binary, 1, 1); }),
            error::accessRefused);
  EXPECT_EQ(raisedCode([&] { files.openFile("NEW.INI", FileMode::Input, 1, 128); }),
            error::fileNotFound);
  EXPECT_EQ(testing::treeSnapshot(dir.path()), before);
}

TEST(DryRunFileSystem, AFileTheProcessMayNotWriteRefusesTheWriteAsTheRealOneWould) {
  TempDir dir;
  testing::ScopedChdir inside(dir.path());
  dir.write("RO.SCR", "twelve bytes");
  const std::string before = testing::treeSnapshot(dir.path());
  PosixFileSystem posix;
  // Root may write any file, so the refusal a read-only mount gives is injected.
  for (const int refusal : {EROFS, EACCES}) {
    testing::FaultyFileSystem faulty(posix);
    faulty.failNext(testing::SysCall::writeRefusal, refusal, 10);
    DryRunFileSystem dryRun(faulty);
    testing::FaultyFileSystem granted(dryRun);  // fails nothing: tells what was granted
    PosixProcessFacts drives;
    FileService files(granted, drives);
    files.openFile("RO.SCR", FileMode::Binary, 1, 1);
    EXPECT_EQ(granted.lastOpenAccess(), OpenAccess::readOnly) << refusal;
    EXPECT_EQ(raisedCode([&] { CopyWrites::writeFromStart(files, 1, "TWELVE"); }),
              error::accessRefused)
        << refusal;
    files.closeFile(1);
  }
  EXPECT_EQ(testing::treeSnapshot(dir.path()), before);
}

TEST(DryRunFileSystem, ACreationAsksTheDirectoryOfItsNativePath) {
  // Tells which directory a creation was asked of, and refuses it.
  struct AskedDirectory : ForwardingFileSystem {
    using ForwardingFileSystem::ForwardingFileSystem;
    int creationRefusal(const std::string& directory) override {
      asked = directory;
      return EACCES;
    }
    std::string asked = "(none)";
  };
  PosixFileSystem posix;
  const std::pair<const char*, const char*> cases[] = {
      {"A.SCR", ""}, {"OUT/A.SCR", "OUT"}, {"/A.SCR", "/"}, {"/srv/bbs/A.SCR", "/srv/bbs"}};
  for (const auto& [path, directory] : cases) {
    AskedDirectory inner(posix);
    DryRunFileSystem dryRun(inner);
    EXPECT_EQ(dryRun.open(path, OpenAccess::readWrite, true, FinalLink::follow).error, EACCES);
    EXPECT_EQ(inner.asked, directory) << path;
  }
}

}  // namespace
}  // namespace bbstime
