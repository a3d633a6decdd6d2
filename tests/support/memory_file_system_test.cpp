// The in-memory file system against the real one: the same calls, the same answers.
#include "support/memory_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/os/posix_file_system.h"
#include "support/temp_dir.h"

namespace bbstime {
namespace {

using testing::MemoryFileSystem;
using testing::ScopedChdir;
using testing::TempDir;

/// Runs one script of calls on a file system and writes down every answer.
std::vector<std::string> answers(FileSystem& fs) {
  // The two runs must note the same labels in the same order, since the test compares the lists
  // entry by entry. Descriptor numbers are left out because each file system hands out its own.
  std::vector<std::string> out;
  auto note = [&](const std::string& what, long long value, int error) {
    out.push_back(what + " -> " +
                  (error != 0 ? "errno " + std::to_string(error) : std::to_string(value)));
  };
  auto noteStatus = [&](const std::string& what, const SysResult<FileStatus>& status) {
    note(what + " kind", static_cast<int>(status.value.kind), status.error);
    // A directory's size is the file system's own business.
    if (status.ok() && status.value.kind == FileStatus::Kind::regular) {
      note(what + " size", status.value.size, 0);
    }
  };
  // A trailing slash asks for a directory, so "A.SCR/" fails though A.SCR exists, and
  // "DIR/B.SCR/.." fails because a file cannot be walked through. For stat the empty path names
  // nothing, while the folder calls below take it as the current folder.
  for (const char* path : {"A.SCR", "DIR", "DIR/", "A.SCR/", "A.SCR/X", "MISSING", "DIR/B.SCR",
                           "DIR/../A.SCR", "./DIR/./B.SCR", "DIR/B.SCR/..", ""}) {
    noteStatus(std::string("stat ") + path, fs.stat(path));
    noteStatus(std::string("lstat ") + path, fs.linkStatus(path));
  }
  for (const char* directory : {"", "DIR", "DIR/SUB", "MISSING", "MISSING/DEEPER"}) {
    note(std::string("creation in ") + directory, 0, fs.creationRefusal(directory));
  }
  for (const char* path : {"", "DIR", "A.SCR", "MISSING", "DIR/SUB"}) {
    auto listing = fs.listDirectory(path);
    std::vector<std::string> sorted;
    for (const ListedEntry& entry : listing.value) sorted.push_back(entry.name);
    // A real directory lists its entries in no set order, so the names are sorted before they are
    // joined.
    std::sort(sorted.begin(), sorted.end());
    std::string names;
    for (const auto& name : sorted) names += name + " ";
    out.push_back(std::string("list ") + path + " -> " +
                  (listing.ok() ? names : "errno " + std::to_string(listing.error)));
  }
  struct OpenCase {
    const char* path;
    OpenAccess access;
    bool create;
  };
  // Linux allows 255 bytes in one name, so 300 are refused. The string must outlive the loop,
  // whose cases hold only its c_str() pointer.
  const std::string longName(300, 'N');
  // Each of these opens is to fail, so nothing is closed here; one that succeeded in memory would
  // show in the test's final count of open descriptors.
  for (const OpenCase& c : std::vector<OpenCase>{{"DIR", OpenAccess::readWrite, false},
                                                 {"DIR", OpenAccess::writeOnly, true},
                                                 {"MISSING", OpenAccess::readOnly, false},
                                                 {"NODIR/NEW", OpenAccess::readWrite, true},
                                                 {"A.SCR/NEW", OpenAccess::readWrite, true},
                                                 {"NEWDIR/", OpenAccess::readWrite, true},
                                                 {longName.c_str(), OpenAccess::readWrite, true}}) {
    note(std::string("open ") + c.path, 0,
         fs.open(c.path, c.access, c.create, FinalLink::follow).error);
  }

  // One file through three descriptors.
  const auto rw = fs.open("A.SCR", OpenAccess::readWrite, false, FinalLink::follow);
  const auto ro = fs.open("A.SCR", OpenAccess::readOnly, false, FinalLink::follow);
  const auto wo = fs.open("DIR/NEW.SCR", OpenAccess::writeOnly, true, FinalLink::follow);
  const auto dir = fs.open("DIR", OpenAccess::readOnly, false, FinalLink::follow);
  if (!rw.ok() || !ro.ok() || !wo.ok() || !dir.ok()) {
    ADD_FAILURE() << "an open failed";
    return out;
  }
  char buffer[64];
  auto read = [&](const std::string& what, int fd, std::size_t count) {
    const auto got = fs.read(fd, buffer, count);
    note(what, static_cast<long long>(got.value), got.error);
    // The length is passed because the bytes are not terminated and some later reads contain NULs.
    if (got.ok()) out.push_back(std::string(buffer, got.value));
  };
  read("read rw", rw.value, 4);
  // rw stands at 4 after its read, so A.SCR becomes "abcdXYgh" and rw moves to 6. ro has its own
  // position, still 0, and reads all 8 bytes.
  note("write rw", static_cast<long long>(fs.write(rw.value, "XY", 2).value), 0);
  read("read ro", ro.value, 64);
  // 8 + 3 gives position 11, past the end. Writing Z there makes the file 12 bytes long, with
  // zeros at offsets 8 to 10, and leaves rw at 12.
  note("seek end", fs.seek(rw.value, 3, SeekFrom::end).value, 0);
  note("write past end", static_cast<long long>(fs.write(rw.value, "Z", 1).value), 0);
  note("write at", static_cast<long long>(fs.writeAt(rw.value, "W", 1, 1).value), 0);
  note("write at leaves the position", fs.seek(rw.value, 0, SeekFrom::current).value, 0);
  note("write at on ro", 0, fs.writeAt(ro.value, "W", 1, 0).error);
  // ro stopped at 8, the old end, and now gets the 4 bytes added since: three zeros and Z.
  read("read ro after", ro.value, 64);
  note("seek back", fs.seek(ro.value, 0, SeekFrom::start).value, 0);
  read("read ro whole", ro.value, 64);
  note("seek negative", 0, fs.seek(ro.value, -1, SeekFrom::start).error);
  // The refused seek must leave ro at 12, so going back 2 gives 10.
  note("seek current", fs.seek(ro.value, -2, SeekFrom::current).value, 0);
  note("write ro", 0, fs.write(ro.value, "Q", 1).error);
  read("read wo", wo.value, 1);
  read("read dir", dir.value, 1);
  note("truncate ro", 0, fs.truncate(ro.value, 1));
  // The cut leaves "aW", the W coming from writeAt at offset 1. ro shares the file, so its fstat
  // gives size 2 although its position is 10.
  note("truncate rw", 0, fs.truncate(rw.value, 2));
  noteStatus("fstat ro", fs.fstat(ro.value));
  noteStatus("fstat dir", fs.fstat(dir.value));
  for (const int fd : {rw.value, ro.value, wo.value, dir.value}) note("close", 0, fs.close(fd));
  note("close again", 0, fs.close(rw.value));
  note("read closed", 0, fs.read(rw.value, buffer, 1).error);
  noteStatus("stat new", fs.stat("DIR/NEW.SCR"));
  return out;
}

TEST(MemoryFileSystem, AnswersEveryCallAsTheRealFileSystem) {
  TempDir temp;
  // Declared after temp, so it is destroyed first and the old current directory is back before
  // temp is removed.
  ScopedChdir inTemp(temp.path());
  temp.write("A.SCR", "abcdefgh");
  temp.write("DIR/B.SCR", "b");
  std::filesystem::create_directory(temp / "DIR/SUB");
  PosixFileSystem real;

  MemoryFileSystem memory;
  memory.addFile("A.SCR", "abcdefgh");
  memory.addFile("DIR/B.SCR", "b");
  memory.addDirectory("DIR/SUB");

  const auto expected = answers(real);
  const auto got = answers(memory);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "answer " << i;
  EXPECT_EQ(memory.openDescriptors(), 0u);
  EXPECT_EQ(memory.content("A.SCR"), "aW");
  EXPECT_EQ(memory.content("DIR/NEW.SCR"), "");
}

TEST(MemoryFileSystem, RefusesDescriptorsBeyondItsLimit) {
  MemoryFileSystem memory;
  memory.addFile("A", "");
  memory.setDescriptorLimit(2);
  const auto first = memory.open("A", OpenAccess::readOnly, false, FinalLink::follow);
  EXPECT_TRUE(memory.open("A", OpenAccess::readOnly, false, FinalLink::follow).ok());
  EXPECT_EQ(memory.open("A", OpenAccess::readOnly, false, FinalLink::follow).error, EMFILE);
  // Closing frees one of the two places, and the next open must take the lowest free number, as
  // POSIX has it: the one just given back.
  memory.close(first.value);
  EXPECT_EQ(memory.open("A", OpenAccess::readOnly, false, FinalLink::follow).value, first.value);
}

}  // namespace
}  // namespace bbstime
