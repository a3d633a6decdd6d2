/*
 * Drives FileService through real files in a scratch folder and checks the bytes, lengths and
 * error codes that callers see. A file is opened under a number the caller chooses, later calls
 * name only that number, and each open entry keeps its own mode and read position. Binary mode
 * reads and writes blocks and creates a file that is not there; Input mode peeks and takes single
 * bytes and needs the file to exist. Raised codes are caught through raisedCode, often followed by
 * a check that a failed open claimed no number.
 */
#include "runtime/files/file_service.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>

#include "runtime/files/copy_writes.h"
#include "support/open_files.h"
#include "support/raised.h"
#include "support/scratch_files.h"

namespace bbstime {
namespace {

using testing::raisedCode;

class FileServiceTest : public ::testing::Test, protected testing::ScratchFiles {};

TEST_F(FileServiceTest, BinaryOpenCreatesAnEmptyFileEvenWhenClosedAtOnce) {
  files.openFile("new.scr", FileMode::Binary, 1, 128);
  EXPECT_EQ(fileSystem.lastOpenAccess(), OpenAccess::readWrite);
  files.closeFile(1);
  ASSERT_TRUE(dir.exists("NEW.SCR"));
  EXPECT_EQ(dir.read("NEW.SCR"), "");
}

TEST_F(FileServiceTest, ShorterWriteKeepsTheRestAndEmptyWriteCuts) {
  dir.write("COPY.SCR", std::string(100, 'o'));
  files.openFile("COPY.SCR", FileMode::Binary, 1, 128);
  // Writing 40 bytes over 100 leaves bytes 40 to 99 as they were, so the length stays 100; a
  // shorter write does not truncate.
  CopyWrites::writeFromStart(files, 1, std::string(40, 'n'));
  EXPECT_EQ(files.fileLength(1), 100);
  files.closeFile(1);
  EXPECT_EQ(dir.read("COPY.SCR"), std::string(40, 'n') + std::string(60, 'o'));

  files.openFile("COPY.SCR", FileMode::Binary, 2, 128);
  // The read moves the position to 30, which shows that the empty write cuts the file from its
  // start and not from where reading stopped.
  EXPECT_EQ(files.readBytes(2, 30), std::string(30, 'n'));
  CopyWrites::writeFromStart(files, 2, "");
  files.closeFile(2);
  EXPECT_EQ(dir.read("COPY.SCR"), "");
}

TEST_F(FileServiceTest, ReadsStopAtTheEndWithoutFailing) {
  dir.write("TEN", "0123456789");
  files.openFile("TEN", FileMode::Binary, 1, 128);
  EXPECT_EQ(files.readBytes(1, 32000), "0123456789");
  EXPECT_EQ(files.readBytes(1, 32000), "");
  EXPECT_EQ(files.readBytes(1, 32000), "");
  files.closeFile(1);

  std::string big(40000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  dir.write("BIG", big);
  files.openFile("BIG", FileMode::Binary, 1, 128);
  EXPECT_EQ(files.readBytes(1, 32000), big.substr(0, 32000));
  // Asking the length between the two reads must not move the position: the second read has to
  // start at 32000 and return the remaining 8000 bytes.
  EXPECT_EQ(files.fileLength(1), 40000);
  EXPECT_EQ(files.readBytes(1, 32000), big.substr(32000));
}

TEST_F(FileServiceTest, SkippedBytesAreReadAsReadBytesReadsThem) {
  dir.write("TEN", "0123456789");
  files.openFile("TEN", FileMode::Binary, 1, 128);
  // Four bytes skipped leave the position at '4', so the read gives "456"; three of the ten bytes
  // then remain, which is all the next skip can count.
  EXPECT_EQ(files.skipBytes(1, 4), 4U);
  EXPECT_EQ(files.readBytes(1, 3), "456");
  EXPECT_EQ(files.skipBytes(1, 32000), 3U);
  EXPECT_EQ(files.skipBytes(1, 32000), 0U);
  EXPECT_EQ(raisedCode([&] { files.skipBytes(1, -1); }), error::badArgument);
  EXPECT_EQ(raisedCode([&] { files.skipBytes(1, 32751); }), error::textTooLong);
  files.closeFile(1);
  files.openFile("TEN", FileMode::Input, 1, 128);
  EXPECT_EQ(raisedCode([&] { files.skipBytes(1, 1); }), error::wrongFileMode);
  EXPECT_EQ(raisedCode([&] { files.skipBytes(2, 1); }), error::numberNotOpen);
}

TEST_F(FileServiceTest, FileLengthKeepsThePosition) {
  dir.write("F", "abcdefgh");
  files.openFile("F", FileMode::Binary, 1, 128);
  EXPECT_EQ(files.readBytes(1, 3), "abc");
  EXPECT_EQ(files.fileLength(1), 8);
  EXPECT_EQ(files.readBytes(1, 2), "de");
  EXPECT_EQ(files.fileLength(1), 8);
  EXPECT_EQ(files.readBytes(1, 10), "fgh");
  files.closeFile(1);
  EXPECT_EQ(dir.read("F"), "abcdefgh");
}

TEST_F(FileServiceTest, InputReadsByteByByteAcrossRefills) {
  std::string content;
  // 300 is more than twice the 128 passed at open, and the cast wraps after 255, so the content
  // holds every byte value and then 0 to 43 again.
  for (int i = 0; i < 300; ++i) content += static_cast<char>(i);
  dir.write("TIME.INI", content);
  files.openFile("time.ini", FileMode::Input, 1, 128);
  std::string got;
  // The result is an optional, so a byte of value 0 still counts as present and keeps the loop
  // going; only nullopt means the end.
  while (const auto byte = files.peekByte(1)) {
    EXPECT_EQ(files.peekByte(1), byte);  // peeking takes nothing
    got += static_cast<char>(*byte);
    files.takeByte(1);
  }
  EXPECT_EQ(got, content);
  EXPECT_EQ(files.peekByte(1), std::nullopt);
  files.takeByte(1);
  EXPECT_EQ(files.peekByte(1), std::nullopt);
}

TEST_F(FileServiceTest, NamesAreFoundWithoutRegardToCase) {
  dir.write("UPPER.SCR", "U");
  dir.write("lower.scr", "l");
  dir.write("sub/Inner.Txt", "i");
  files.openFile("upper.scr", FileMode::Binary, 1, 128);
  EXPECT_EQ(files.readBytes(1, 10), "U");
  files.openFile("LOWER.SCR", FileMode::Binary, 2, 128);
  EXPECT_EQ(files.readBytes(2, 10), "l");
  files.closeAllFiles();
  files.openFile("SUB\\inner.txt", FileMode::Input, 1, 128);
  EXPECT_EQ(files.peekByte(1), 'i');
  files.closeAllFiles();
  // Nothing new was created beside the files that were found.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

TEST_F(FileServiceTest, OpenFailuresRaiseAndLeaveNoEntry) {
  EXPECT_EQ(raisedCode([&] { files.openFile("MISSING", FileMode::Input, 1, 128); }),
            error::fileNotFound);
  EXPECT_FALSE(dir.exists("MISSING"));
  EXPECT_FALSE(testing::isOpen(files, 1));
  EXPECT_EQ(raisedCode([&] { files.openFile("", FileMode::Binary, 1, 128); }), error::badFileName);
  EXPECT_EQ(raisedCode([&] { files.openFile("A*.SCR", FileMode::Binary, 1, 128); }),
            error::badFileName);
  EXPECT_EQ(raisedCode([&] { files.openFile("A?.SCR", FileMode::Binary, 1, 128); }),
            error::badFileName);
  EXPECT_EQ(raisedCode([&] { files.openFile("NODIR\\X.SCR", FileMode::Binary, 1, 128); }),
            error::pathNotFound);
  // X does not exist either, so badArgument shows that the zero record length is refused before
  // the file is looked for.
  EXPECT_EQ(raisedCode([&] { files.openFile("X", FileMode::Input, 1, 0); }), error::badArgument);
  EXPECT_FALSE(testing::isOpen(files, 1));
}

TEST_F(FileServiceTest, ByteZeroInAPathIsABadNameAndNamesNoOtherFile) {
  dir.write("VICTIM", "precious!!");
  // The length 12 counts the zero byte: 6 for VICTIM, 1 for it and 5 for A.SCR. Passed on as a C
  // string, the name would end after VICTIM and open that file.
  const ByteString cutShort("VICTIM\0A.SCR", 12);
  EXPECT_EQ(raisedCode([&] { files.openFile(cutShort, FileMode::Binary, 1, 128); }),
            error::badFileName);
  EXPECT_FALSE(testing::isOpen(files, 1));
  EXPECT_EQ(dir.read("VICTIM"), "precious!!");
}

/// As root nothing is created through a link, not even by an open that follows links (a
/// template's): a dangling one is refused and nothing appears where it leads.
TEST_F(FileServiceTest, AsRootNoCreationGoesThroughALink) {
  if (geteuid() != 0) GTEST_SKIP() << "as another user a creation follows the link";
  std::filesystem::create_symlink(dir.path() / "ELSEWHERE", dir.path() / "T.SCR");
  EXPECT_EQ(raisedCode([&] { files.openFile("T.SCR", FileMode::Binary, 1, 128); }),
            error::accessRefused);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "ELSEWHERE"));
  EXPECT_FALSE(testing::isOpen(files, 1));
}

TEST_F(FileServiceTest, AFifoInPlaceOfAFileFailsInsteadOfHanging) {
  ASSERT_EQ(mkfifo((dir / "LOGIN.SCR").c_str(), 0600), 0);
  // Opened for reading and writing, a FIFO has this process as its own writer, so a blocking read
  // would wait for ever; the read must raise instead.
  files.openFile("LOGIN.SCR", FileMode::Binary, 1, 128);
  EXPECT_EQ(raisedCode([&] { files.readBytes(1, 32000); }), error::lockedOrReadOnly);
  files.closeFile(1);
  // Read-only with no writer, the FIFO is at its end at once.
  files.openFile("LOGIN.SCR", FileMode::Input, 1, 128);
  EXPECT_EQ(files.peekByte(1), std::nullopt);
}

TEST_F(FileServiceTest, AWriteFromTheStartToAFifoTakesThePlainWrite) {
  ASSERT_EQ(mkfifo((dir / "COPY.SCR").c_str(), 0600), 0);
  // The reader opens without waiting for a writer and stays open until the end, because a FIFO
  // drops its unread bytes once both ends are closed.
  const int reader = open((dir / "COPY.SCR").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  files.openFile("COPY.SCR", FileMode::Binary, 1, 128);
  // A FIFO has no offsets, so a write at a given position fails there with ESPIPE; the five bytes
  // must go out by an ordinary write.
  CopyWrites::writeFromStart(files, 1, "stamp");
  files.closeFile(1);
  char got[8] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 5);
  EXPECT_EQ(std::string(got, 5), "stamp");
  close(reader);
}

TEST_F(FileServiceTest, SecondOpenOfANumberRaises55AndKeepsTheFirst) {
  dir.write("A", "first");
  files.openFile("A", FileMode::Binary, 1, 128);
  // B does not exist, so its absence afterwards shows that the number is checked before anything
  // is created.
  EXPECT_EQ(raisedCode([&] { files.openFile("B", FileMode::Binary, 1, 128); }),
            error::numberAlreadyOpen);
  EXPECT_FALSE(dir.exists("B"));
  EXPECT_EQ(files.readBytes(1, 10), "first");
}

TEST_F(FileServiceTest, ExactNameWinsElseTheFirstInByteOrder) {
  dir.write("ReadMe", "mixed");
  dir.write("README", "upper");
  dir.write("readme", "lower");
  // The asked name is upper-cased first, so the exact match is README and not the file spelled
  // readme.
  files.openFile("readme", FileMode::Input, 1, 128);
  EXPECT_EQ(files.peekByte(1), 'u');
  files.closeFile(1);
  std::filesystem::remove(dir / "README");
  files.openFile("readme", FileMode::Input, 1, 128);
  EXPECT_EQ(files.peekByte(1), 'm');  // "ReadMe" sorts before "readme"
}

TEST_F(FileServiceTest, PathsAreUsedWholeAndBothSeparatorsWork) {
  const std::string deep = std::string(200, 'D') + "/" + std::string(100, 'E');
  dir.write(deep + "/LONG.SCR", "whole path");
  // 200 + 1 + 100 + 9 characters make 310 in all, past 255, while each part on its own stays
  // within what common file systems allow for one name.
  const ByteString path = std::string(200, 'd') + "\\" + std::string(100, 'e') + "/long.scr";
  ASSERT_GT(path.size(), 255u);
  files.openFile(path, FileMode::Binary, 1, 128);
  EXPECT_EQ(files.readBytes(1, 100), "whole path");
  files.closeFile(1);
  // A name too long for the file system fails as the system says.
  EXPECT_EQ(raisedCode([&] { files.openFile(std::string(300, 'N'), FileMode::Binary, 1, 128); }),
            76);
}

TEST_F(FileServiceTest, DirectoryOpensAsAccessDenied) {
  std::filesystem::create_directory(dir / "SUB");
  EXPECT_EQ(raisedCode([&] { files.openFile("sub", FileMode::Binary, 1, 128); }),
            error::accessRefused);
  EXPECT_EQ(raisedCode([&] { files.openFile("SUB\\", FileMode::Binary, 1, 128); }),
            error::accessRefused);
  EXPECT_EQ(raisedCode([&] { files.openFile("SUB", FileMode::Input, 1, 128); }),
            error::accessRefused);
  EXPECT_FALSE(testing::isOpen(files, 1));
}

TEST_F(FileServiceTest, SamePathMayBeOpenUnderTwoNumbers) {
  dir.write("SHARED", "abc");
  files.openFile("SHARED", FileMode::Binary, 1, 128);
  files.openFile("shared", FileMode::Binary, 2, 128);
  CopyWrites::writeFromStart(files, 1, "X");
  // The write shows through the other number while the first is still open, so it was not held
  // back until the close; the one byte replaced only 'a'.
  EXPECT_EQ(files.readBytes(2, 3), "Xbc");
}

TEST_F(FileServiceTest, ModeMismatchesAndLimits) {
  dir.write("F", "data");
  files.openFile("F", FileMode::Input, 1, 128);
  EXPECT_EQ(raisedCode([&] { files.readBytes(1, 1); }), error::wrongFileMode);
  EXPECT_EQ(raisedCode([&] { CopyWrites::writeFromStart(files, 1, "x"); }), error::wrongFileMode);
  EXPECT_EQ(files.fileLength(1), 4);
  files.openFile("F", FileMode::Binary, 2, 0);  // Binary ignores the record length
  EXPECT_EQ(raisedCode([&] { files.peekByte(2); }), error::wrongFileMode);
  EXPECT_EQ(raisedCode([&] { files.takeByte(2); }), error::wrongFileMode);
  // The limit is on the count asked for, not on what the file holds: 32751 is refused for a file
  // of 4 bytes. The refusal moves nothing, so the next read still starts at the first byte.
  EXPECT_EQ(raisedCode([&] { files.readBytes(2, 32751); }), error::textTooLong);
  EXPECT_EQ(files.readBytes(2, 32750), "data");
  EXPECT_EQ(raisedCode([&] { files.peekByte(3); }), error::numberNotOpen);
}

TEST_F(FileServiceTest, DevicePrefixes) {
  for (const char* device :
       {"NULL:", "kybd:", "SCRN:", "CONS:", "LPT1:", "lpt3:", "COM1:", "COM4:X", "NULL:ANYTHING"}) {
    // Device names are recognised in either case and with text after the colon, and Binary mode
    // refuses them without claiming the number.
    EXPECT_EQ(raisedCode([&] { files.openFile(device, FileMode::Binary, 1, 128); }), 54) << device;
    EXPECT_FALSE(testing::isOpen(files, 1));
  }
  files.openFile("null:", FileMode::Input, 1, 128);
  EXPECT_EQ(files.peekByte(1), std::nullopt);
  EXPECT_EQ(files.fileLength(1), 0);
  files.closeFile(1);
  EXPECT_EQ(raisedCode([&] { files.openFile("COM2:", FileMode::Input, 1, 128); }),
            error::deviceUnavailable);
  // The empty folder shows that no device name was taken for a file name and created.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0);
}

TEST_F(FileServiceTest, CharacterDeviceHasLengthZeroAndAFullDeviceGives61) {
  files.openFile("/dev/full", FileMode::Binary, 1, 128);
  EXPECT_EQ(files.fileLength(1), 0);
  // /dev/full fails each write with ENOSPC, which is raised here as diskFull.
  EXPECT_EQ(raisedCode([&] { CopyWrites::writeFromStart(files, 1, "stamp"); }), error::diskFull);
  files.closeFile(1);
}

TEST_F(FileServiceTest, ClosingANumberNotOpenDoesNothing) {
  files.closeFile(7);
  EXPECT_EQ(raisedCode([&] { files.readBytes(7, 1); }), error::numberNotOpen);
  EXPECT_EQ(raisedCode([&] { CopyWrites::writeFromStart(files, 7, "x"); }), error::numberNotOpen);
  EXPECT_EQ(raisedCode([&] { files.fileLength(7); }), error::numberNotOpen);
}

}  // namespace
}  // namespace bbstime
