// Listings kept for a while (start-up): each directory listed once, and nothing found
// differently for it.
#include "runtime/files/listing_cache.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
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

// Upper-casing can reorder names ("B" before "a_" by bytes, after it by upper case) or
// make several equal; a listing with none to upper-case keeps its byte order.
TEST(SortedListingTest, FindsNamesByTheirUpperCaseInByteOrder) {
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
    SortedListing listing;
    listing.names = c.names;
    listing.kinds.assign(c.names.size(), ListedKind::regular);
    std::vector<std::string> found;
    for (const std::uint32_t i : listing.namesIgnoringCase(c.asked)) found.push_back(c.names[i]);
    EXPECT_EQ(found, c.found) << c.asked;
  }
}

}  // namespace
}  // namespace bbstime::testing
