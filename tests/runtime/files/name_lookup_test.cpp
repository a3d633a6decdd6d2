// Listings kept for a while (start-up): each directory listed once, and nothing found
// differently for it.
#include "runtime/files/name_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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
      EXPECT_FALSE(files.names().findFirstPlainFile(name).empty()) << name;
      files.openFile(name, FileMode::Binary, 1, 128);
      files.openFile(std::string("OUT/") + name, FileMode::Binary, 2, 128);
      files.closeAllFiles();
    }
  };

  int before = listings();
  {
    const KeptListings kept(files.names());
    lookUpAll();
  }
  EXPECT_EQ(listings() - before, 2);  // the current directory and out/

  before = listings();
  lookUpAll();
  EXPECT_GT(listings() - before, 6);
}

TEST_F(ListingCacheTest, AFileMadeWhileKeptIsFoundByTheLookupsAfterIt) {
  dir.write("out/old.scr", "x");
  const KeptListings kept(files.names());
  EXPECT_EQ(files.names().findFirstPlainFile("OUT/N*"), "");
  files.openFile("out/new.scr", FileMode::Binary, 1, 128);
  files.closeFile(1);
  EXPECT_EQ(files.names().findFirstPlainFile("OUT/N*"), "NEW.SCR");
  EXPECT_EQ(files.names().findFirstPlainFile("OUT/O*"), "old.scr");
}

TEST_F(ListingCacheTest, AFailedListingIsNotKept) {
  dir.write("a.scr", "x");
  const KeptListings kept(files.names());
  fileSystem.failNext(SysCall::listDirectory, EACCES);
  EXPECT_EQ(files.names().findFirstPlainFile("A.SCR"), "");
  EXPECT_EQ(files.names().findFirstPlainFile("A.SCR"), "a.scr");
}

TEST_F(ListingCacheTest, ChangesFromOutsideShowOnceTheKeepingEnds) {
  files.names().keepListings(true);
  EXPECT_EQ(files.names().findFirstPlainFile("X.*"), "");
  dir.write("x.txt", "x");
  EXPECT_EQ(files.names().findFirstPlainFile("X.*"), "");
  files.names().keepListings(false);
  EXPECT_EQ(files.names().findFirstPlainFile("X.*"), "x.txt");
}

// Upper-casing can reorder names ("B" before "a_" by bytes, after it by upper case) or
// make several equal; a listing with none to upper-case keeps its byte order. A kept
// listing answers each search the same, and each variant that is no plain file gives way
// to the next.
TEST(KeptListingSearch, FindsNamesByTheirUpperCaseInByteOrder) {
  struct Case {
    std::vector<std::string> names;  // in byte order, as a listing holds them
    std::string asked;
    std::vector<std::string> found;
  };
  const std::vector<Case> cases = {
      {{"A.SCR", "B.SCR", "C.SCR"}, "B.SCR", {"B.SCR"}},
      {{"A.SCR", "B.SCR", "C.SCR"}, "b.scr", {"B.SCR"}},
      {{"A.SCR", "C.SCR"}, "B.SCR", {}},
      {{"B", "a_"}, "A_", {"a_"}},
      {{"B", "a_"}, "b", {"B"}},
      {{"ABC", "Abc", "B", "abc"}, "aBc", {"ABC", "Abc", "abc"}},
  };
  for (const Case& c : cases) {
    for (const std::size_t gone : {std::size_t{0}, c.found.size()}) {
      ScratchFiles scratch;
      for (const std::string& name : c.names) scratch.dir.write(name, "x");
      // The first `gone` variants are folders, which no search finds.
      for (std::size_t i = 0; i < gone && i + 1 < c.found.size(); ++i) {
        std::filesystem::remove(scratch.dir / c.found[i]);
        std::filesystem::create_directory(scratch.dir / c.found[i]);
      }
      const std::string expected =
          c.found.empty() ? "" : c.found[std::min(gone, c.found.size() - 1)];
      const KeptListings kept(scratch.files.names());
      for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(scratch.files.names().findFirstPlainFile(c.asked), expected)
            << c.asked << " round " << round << " gone " << gone;
      }
    }
  }
}

}  // namespace
}  // namespace bbstime::testing
