// Listings kept for a while (start-up): each directory listed once, and nothing found
// differently for it.
#include <gtest/gtest.h>

#include <cerrno>

#include "runtime/files/file_service.h"
#include "support/scratch_files.h"

namespace bbstime::testing {
namespace {

class ListingCacheTest : public ::testing::Test, protected ScratchFiles {
 protected:
  int listings() const { return fileSystem.calls(SysCall::listDirectory); }
};

TEST_F(ListingCacheTest, EachDirectoryIsListedOnceWhileKept) {
  for (const char* name : {"a.scr", "b.scr", "c.scr"}) {
    dir.write(name, "x");
    dir.write(std::string("out/") + name, "x");
  }
  auto lookUpAll = [&] {
    for (const char* name : {"A.SCR", "B.SCR", "C.SCR"}) {
      EXPECT_FALSE(files.findFirstPlainFile(name).empty()) << name;
      files.openFile(name, FileMode::Binary, 1, 128);
      files.openFile(std::string("OUT/") + name, FileMode::Binary, 2, 128);
      files.closeAllFiles();
    }
  };

  int before = listings();
  {
    const KeptListings kept(files);
    lookUpAll();
  }
  EXPECT_EQ(listings() - before, 2);  // the current directory and out/

  before = listings();
  lookUpAll();
  EXPECT_GT(listings() - before, 6);
}

TEST_F(ListingCacheTest, AFileMadeWhileKeptIsFoundByTheLookupsAfterIt) {
  dir.write("out/old.scr", "x");
  const KeptListings kept(files);
  EXPECT_EQ(files.findFirstPlainFile("OUT/N*"), "");
  files.openFile("out/new.scr", FileMode::Binary, 1, 128);
  files.closeFile(1);
  EXPECT_EQ(files.findFirstPlainFile("OUT/N*"), "NEW.SCR");
  EXPECT_EQ(files.findFirstPlainFile("OUT/O*"), "old.scr");
}

TEST_F(ListingCacheTest, AFailedListingIsNotKept) {
  dir.write("a.scr", "x");
  const KeptListings kept(files);
  fileSystem.failNext(SysCall::listDirectory, EACCES);
  EXPECT_EQ(files.findFirstPlainFile("A.SCR"), "");
  EXPECT_EQ(files.findFirstPlainFile("A.SCR"), "a.scr");
}

TEST_F(ListingCacheTest, ChangesFromOutsideShowOnceTheKeepingEnds) {
  files.keepListings(true);
  EXPECT_EQ(files.findFirstPlainFile("X.*"), "");
  dir.write("x.txt", "x");
  EXPECT_EQ(files.findFirstPlainFile("X.*"), "");
  files.keepListings(false);
  EXPECT_EQ(files.findFirstPlainFile("X.*"), "x.txt");
}

}  // namespace
}  // namespace bbstime::testing
