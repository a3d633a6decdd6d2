// Failures of the system calls, injected through FaultyFileSystem or met for real.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include "runtime/files/copy_writes.h"
#include "runtime/files/file_service.h"
#include "runtime/files/name_lookup.h"
#include "runtime/os/posix_file_system.h"
#include "support/faulty_file_system.h"
#include "support/open_files.h"
#include "support/raised.h"
#include "support/scratch_files.h"
#include "support/temp_dir.h"

namespace bbstime {
namespace {

using testing::raisedCode;
using testing::ScopedChdir;
using testing::SysCall;
using testing::TempDir;

// ScratchFiles supplies the temporary directory dir, the fault-injecting fileSystem and the
// service files that runs on it. A fault set on fileSystem therefore strikes inside the next
// matching call that files makes.
class FileFaultTest : public ::testing::Test, protected testing::ScratchFiles {};

TEST_F(FileFaultTest, RefusedWritesFallBackToReadOnlyAndWritesGive75) {
  dir.write("STAMPED.SCR", "old stamp");
  fileSystem.failNext(SysCall::open, EACCES, 2);  // the ReadWrite and the WriteOnly try
  files.openFile("STAMPED.SCR", FileMode::Binary, 1, 128);
  EXPECT_EQ(fileSystem.lastOpenAccess(), OpenAccess::readOnly);
  EXPECT_EQ(files.fileLength(1), 9);
  EXPECT_EQ(files.readBytes(1, 3), "old");
  EXPECT_EQ(raisedCode([&] { CopyWrites::writeFromStart(files, 1, "new"); }), error::accessRefused);
  EXPECT_EQ(raisedCode([&] { CopyWrites::writeFromStart(files, 1, ""); }), error::accessRefused);
  files.closeFile(1);
  EXPECT_EQ(dir.read("STAMPED.SCR"), "old stamp");

  fileSystem.failNext(SysCall::open, EACCES, 1);
  files.openFile("STAMPED.SCR", FileMode::Binary, 1, 128);
  EXPECT_EQ(fileSystem.lastOpenAccess(), OpenAccess::writeOnly);
  EXPECT_EQ(raisedCode([&] { files.readBytes(1, 3); }), error::accessRefused);
  CopyWrites::writeFromStart(files, 1, "new");
  files.closeFile(1);
  EXPECT_EQ(dir.read("STAMPED.SCR"), "new stamp");
}

/// A read-only open that is the only one of the ladder to succeed, as when the folder was
/// swapped away and back during it: a write then raises what met the read-write try,
/// unless that was a refusal to write, which stays 75.
TEST_F(FileFaultTest, AWriteToAFileOpenedReadOnlyOnlyByARaceRaisesWhatMetTheReadWriteTry) {
  dir.write("COPY/A.SCR", "old stamp");
  struct Case {
    const char* what;
    int errnum;
    int failedOpens;
    ErrorCode code;
  };
  const Case cases[] = {
      // The exact open, then read-write and write-only, each opened and created.
      {"the folder swapped away", ENOENT, 5, error::pathNotFound},
      {"busy", ETXTBSY, 2, error::lockedOrReadOnly},
      {"no permission", EACCES, 2, error::accessRefused},
      {"a read-only mount", EROFS, 2, error::accessRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fileSystem.failNext(SysCall::open, c.errnum, c.failedOpens);
    files.openFile("COPY/A.SCR", FileMode::Binary, 1, 128);
    ASSERT_EQ(fileSystem.lastOpenAccess(), OpenAccess::readOnly);
    EXPECT_EQ(raisedCode([&] { CopyWrites::writeFromStart(files, 1, "new stamp"); }), c.code);
    EXPECT_EQ(raisedCode([&] { CopyWrites::writeFromStart(files, 1, ""); }), c.code);
    files.closeFile(1);
    EXPECT_EQ(dir.read("COPY/A.SCR"), "old stamp");
  }
}

TEST_F(FileFaultTest, BinaryOpenRaisesTheLastRefusal) {
  fileSystem.failCall(SysCall::open, 1, EACCES);
  fileSystem.failCall(SysCall::open, 2, EROFS);
  fileSystem.failCall(SysCall::open, 3, EIO);
  EXPECT_EQ(raisedCode([&] { files.openFile("X.SCR", FileMode::Binary, 1, 128); }),
            error::mediaFailure);
  EXPECT_FALSE(testing::isOpen(files, 1));
  EXPECT_FALSE(dir.exists("X.SCR"));
}

// The errno of the one open of an Input file, and the ErrorCode it must give.
struct ErrnoCase {
  int errnum;
  ErrorCode code;
};

TEST_F(FileFaultTest, ErrnoTableOnOpen) {
  dir.write("TIME.INI", "x");
  const ErrnoCase cases[] = {
      {ENOENT, 53},      {ENOTDIR, 76}, {ENAMETOOLONG, 76}, {ELOOP, 76},  {EMFILE, 67},
      {ENFILE, 67},      {EACCES, 75},  {EPERM, 75},        {EISDIR, 75}, {EINVAL, 75},
      {EBADF, 51},       {ENOMEM, 7},   {ENXIO, 68},        {ENODEV, 68}, {EXDEV, 74},
      {EROFS, 70},       {EIO, 72},     {ETXTBSY, 70},      {EBUSY, 70},  {EAGAIN, 70},
      {EWOULDBLOCK, 70}, {ENOSPC, 75},  {EOVERFLOW, 75},    {EFAULT, 75}, {ECONNRESET, 75},
  };
  for (const ErrnoCase& c : cases) {
    // A name missing as prepared is looked up and opened a second time.
    const bool missing = c.errnum == ENOENT || c.errnum == ENOTDIR;
    fileSystem.failNext(SysCall::open, c.errnum, missing ? 2 : 1);
    EXPECT_EQ(raisedCode([&] { files.openFile("TIME.INI", FileMode::Input, 1, 128); }), c.code)
        << "errno " << c.errnum;
    EXPECT_FALSE(testing::isOpen(files, 1));
  }
}

TEST_F(FileFaultTest, ErrnoTableOnWrite) {
  dir.write("COPY.SCR", "");
  const ErrnoCase cases[] = {
      {ENOSPC, 61}, {EDQUOT, 61}, {EFBIG, 61}, {EIO, 72},   {EBADF, 51},
      {EAGAIN, 70}, {EINVAL, 75}, {EPERM, 75}, {ENXIO, 68}, {EROFS, 70},
  };
  files.openFile("COPY.SCR", FileMode::Binary, 1, 128);
  for (const ErrnoCase& c : cases) {
    fileSystem.failNext(SysCall::write, c.errnum);
    EXPECT_EQ(raisedCode([&] { CopyWrites::writeFromStart(files, 1, "abc"); }), c.code)
        << "errno " << c.errnum;
  }
  fileSystem.failNext(SysCall::truncate, EFBIG);
  EXPECT_EQ(raisedCode([&] { CopyWrites::writeFromStart(files, 1, ""); }), error::diskFull);
  fileSystem.failNext(SysCall::truncate, EIO);
  EXPECT_EQ(raisedCode([&] { CopyWrites::writeFromStart(files, 1, ""); }), error::mediaFailure);
}

TEST_F(FileFaultTest, WritesGoOnAfterSignalsAndPartialWritesAndStopWhenTheDiskIsFull) {
  files.openFile("COPY.SCR", FileMode::Binary, 1, 128);
  fileSystem.failNext(SysCall::write, EINTR, 2);
  fileSystem.shortWrite(fileSystem.calls(SysCall::write) + 3, 4);
  CopyWrites::writeFromStart(files, 1, "0123456789");
  EXPECT_EQ(files.fileLength(1), 10);

  fileSystem.shortWrite(fileSystem.calls(SysCall::write) + 1, 3);
  fileSystem.failCall(SysCall::write, fileSystem.calls(SysCall::write) + 2, ENOSPC);
  EXPECT_EQ(raisedCode([&] { CopyWrites::writeFromStart(files, 1, "abcdef"); }), error::diskFull);
  fileSystem.shortWrite(fileSystem.calls(SysCall::write) + 1, 0);
  EXPECT_EQ(raisedCode([&] { CopyWrites::writeFromStart(files, 1, "zz"); }), error::diskFull);
  files.closeFile(1);
  EXPECT_EQ(dir.read("COPY.SCR"), "abc3456789");
}

TEST_F(FileFaultTest, AWriteFromTheStartGoesOnWhereAShortOneStoppedAndKeepsThePosition) {
  dir.write("COPY.SCR", "old text, long tail");
  files.openFile("COPY.SCR", FileMode::Binary, 1, 128);
  fileSystem.failNext(SysCall::write, EINTR, 2);
  fileSystem.shortWrite(fileSystem.calls(SysCall::write) + 3, 4);
  fileSystem.shortWrite(fileSystem.calls(SysCall::write) + 4, 1);
  CopyWrites::writeFromStart(files, 1, "NEW TEXT");
  EXPECT_EQ(files.readBytes(1, 3), "NEW");  // still at byte 0
  files.closeFile(1);
  EXPECT_EQ(dir.read("COPY.SCR"), "NEW TEXT, long tail");
}

TEST_F(FileFaultTest, UnreadableDirectoriesAreWalkedUnderTheirPreparedNames) {
  dir.write("SUB/CFG.INI", "c");
  // With listings refused, names cannot be matched against the directory, so the path is tried as
  // prepared, in upper case. That is why the file on disk is named SUB/CFG.INI here.
  fileSystem.failNext(SysCall::listDirectory, EACCES, 2);
  files.openFile("sub\\cfg.ini", FileMode::Input, 1, 128);
  EXPECT_EQ(files.peekByte(1), 'c');
  files.closeFile(1);
  fileSystem.failNext(SysCall::listDirectory, EACCES, 2);
  EXPECT_EQ(raisedCode([&] { files.openFile("SUB\\NONE.INI", FileMode::Input, 1, 128); }),
            error::fileNotFound);
  fileSystem.failNext(SysCall::listDirectory, EACCES, 2);
  EXPECT_EQ(raisedCode([&] { files.openFile("NODIR\\CFG.INI", FileMode::Input, 1, 128); }),
            error::pathNotFound);
  // Binary mode creates a missing file but never its directory, so this gives path not found and
  // leaves no NODIR behind.
  fileSystem.failNext(SysCall::listDirectory, EACCES, 2);
  EXPECT_EQ(raisedCode([&] { files.openFile("NODIR\\CFG.INI", FileMode::Binary, 1, 128); }),
            error::pathNotFound);
  EXPECT_FALSE(dir.exists("NODIR"));
}

TEST_F(FileFaultTest, ASearchFindsNothingWhereThePlaceIsMissingAndReportsASystemThatFails) {
  dir.write("A.SCR", "a");
  struct Case {
    SysCall call;
    int errnum;
    const char* found;
    ErrorCode code;
  };
  const Case cases[] = {
      {SysCall::listDirectory, ENOENT, "", 0},
      {SysCall::listDirectory, EACCES, "", 0},
      {SysCall::stat, ENOENT, "", 0},
      {SysCall::stat, ELOOP, "", 0},
      {SysCall::listDirectory, EINTR, "A.SCR", 0},
      {SysCall::stat, EINTR, "A.SCR", 0},
      {SysCall::listDirectory, EIO, "", 72},
      {SysCall::listDirectory, EMFILE, "", 67},
      {SysCall::stat, ENOMEM, "", 7},
      {SysCall::stat, EIO, "", 72},
  };
  for (const Case& c : cases) {
    fileSystem.failNext(c.call, c.errnum);
    ByteString found = "unset";
    EXPECT_EQ(raisedCode([&] { found = files.names().findFirstPlainFile("a.scr"); }), c.code)
        << "errno " << c.errnum;
    if (c.code == 0) {
      EXPECT_EQ(found, c.found) << "errno " << c.errnum;
    }
  }
}

TEST_F(FileFaultTest, FailuresAfterTheOpenRemoveTheEntryAndTheDescriptor) {
  dir.write("TIME.INI", "content");
  struct Step {
    SysCall call;
    int errnum;
    FileMode mode;
    ErrorCode code;
  };
  const Step steps[] = {
      {SysCall::fstat, EIO, FileMode::Input, 72},
      {SysCall::read, EIO, FileMode::Input, 72},
      {SysCall::read, EISDIR, FileMode::Input, 75},
  };
  for (const Step& step : steps) {
    const int opensBefore = fileSystem.calls(SysCall::open);
    const int closesBefore = fileSystem.calls(SysCall::close);
    fileSystem.failNext(step.call, step.errnum);
    EXPECT_EQ(raisedCode([&] { files.openFile("TIME.INI", step.mode, 1, 128); }), step.code);
    EXPECT_FALSE(testing::isOpen(files, 1));
    EXPECT_EQ(fileSystem.calls(SysCall::open) - opensBefore,
              fileSystem.calls(SysCall::close) - closesBefore);
  }
}

TEST_F(FileFaultTest, RefillAndLengthFailuresRaiseTheirCodes) {
  dir.write("TIME.INI", std::string(200, 'a'));
  files.openFile("TIME.INI", FileMode::Input, 1, 128);
  // The record length of 128 is the size of the buffer filled at the open. Taking 128 of the 200
  // bytes empties it, so the next peek has to read from the file.
  for (int i = 0; i < 128; ++i) files.takeByte(1);
  fileSystem.failNext(SysCall::read, EIO);
  EXPECT_EQ(raisedCode([&] { files.peekByte(1); }), error::mediaFailure);
  fileSystem.failNext(SysCall::read, EINTR);  // a signal is no failure
  // The failed refill lost nothing: the same peek works once the read does.
  EXPECT_EQ(files.peekByte(1), 'a');
  fileSystem.failNext(SysCall::fstat, EOVERFLOW);
  EXPECT_EQ(raisedCode([&] { files.fileLength(1); }), error::accessRefused);

  files.openFile("TIME.INI", FileMode::Binary, 2, 128);
  fileSystem.failNext(SysCall::read, ENOMEM);
  EXPECT_EQ(raisedCode([&] { files.readBytes(2, 10); }), error::outOfMemory);
}

TEST_F(FileFaultTest, CloseAllClosesTheNewestFirstAndStopsAtAFailure) {
  files.openFile("ONE", FileMode::Binary, 1, 128);
  files.openFile("TWO", FileMode::Binary, 2, 128);
  files.openFile("THREE", FileMode::Binary, 3, 128);
  fileSystem.failCall(SysCall::close, fileSystem.calls(SysCall::close) + 2, EIO);
  EXPECT_EQ(raisedCode([&] { files.closeAllFiles(); }), error::mediaFailure);
  EXPECT_FALSE(testing::isOpen(files, 3));
  EXPECT_FALSE(testing::isOpen(files, 2));
  EXPECT_TRUE(testing::isOpen(files, 1));
  files.closeAllFiles();
  EXPECT_FALSE(testing::isOpen(files, 1));

  files.openFile("ONE", FileMode::Binary, 1, 128);
  fileSystem.failNext(SysCall::close, EBADF);
  EXPECT_EQ(raisedCode([&] { files.closeFile(1); }), error::internalFailure);
  EXPECT_FALSE(testing::isOpen(files, 1));
}

// A file-size limit cuts the write short and then refuses it: that is a full disk.
TEST(FileServiceLimits, FileSizeLimitGives61) {
  TempDir dir;
  ScopedChdir inDir(dir.path());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10, 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(99);
    int status = 0;
    try {
      PosixFileSystem fs;
      PosixProcessFacts drives;
      FileService files(fs, drives);
      files.openFile("LIMITED.SCR", FileMode::Binary, 1, 128);
      if (raisedCode([&] { CopyWrites::writeFromStart(files, 1, std::string(25, 'x')); }) != 61)
        status = 10;
      files.closeFile(1);
    } catch (...) {
      status = 11;
    }
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "cannot set a file-size limit here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.read("LIMITED.SCR"), std::string(10, 'x'));  // the partial write was kept
}

// A file the running user may not write, opened by a process that really lacks the
// right: as root, a child drops to nobody (65534) first.
TEST(FileServiceUnprivileged, FileThatMayNotBeWrittenOpensReadOnly) {
  TempDir dir;
  dir.write("STAMPED.SCR", "stamp");
  std::filesystem::permissions(
      dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                      std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                      std::filesystem::perms::others_exec);
  std::filesystem::permissions(dir / "STAMPED.SCR", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::group_read |
                                                        std::filesystem::perms::others_read);
  ScopedChdir inDir(dir.path());

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0) {
      const gid_t nobody = 65534;
      if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
          setresuid(nobody, nobody, nobody) != 0) {
        _exit(99);
      }
      if (geteuid() != nobody) _exit(14);
    }
    int status = 0;
    try {
      PosixFileSystem posix;
      testing::FaultyFileSystem fs(posix);  // fails nothing
      PosixProcessFacts drives;
      FileService files(fs, drives);
      files.openFile("stamped.scr", FileMode::Binary, 1, 128);
      if (fs.lastOpenAccess() != OpenAccess::readOnly)
        status = 10;
      else if (files.readBytes(1, 100) != "stamp")
        status = 11;
      else if (raisedCode([&] { CopyWrites::writeFromStart(files, 1, "new"); }) != 75)
        status = 12;
      files.closeFile(1);
    } catch (...) {
      status = 13;
    }
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "cannot drop privileges here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir.read("STAMPED.SCR"), "stamp");
}

}  // namespace
}  // namespace bbstime
