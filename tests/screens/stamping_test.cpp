#include "screens/stamping.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "screen_files.h"
#include "support/fakes.h"

namespace bbstime::testing {
namespace {

const ByteString pm = "02:35 PM";
const ByteString later = "14:40   ";

class StampingTest : public ScreenFilesTest {
 protected:
  /// Loads the listed templates as start-up does.
  TemplateSet load(const Settings& settings) { return loadTemplates(files, settings); }
  void stamp(const ByteString& time, const Settings& settings, const TemplateSet& set) {
    stampAll(time, settings, set, lastStamped, screen.console, files);
  }

  TestConsole screen;
  ByteString lastStamped;
};

TEST_F(StampingTest, WritesEveryCopyWithThePlaceholdersReplaced) {
  dir.write("A.SCR", "Time: 00:00 XX, again 00:00 XX.");
  dir.write("B.SCR", ByteString("\x1b[1m00:00 XX\0", 13));
  dir.write("C.SCR", "no placeholder, 00:00 xx");
  dir.write("OUT/A.SCR", filler(31));
  const Settings settings = settingsFor("OUT/", {"A.SCR", "B.SCR", "C.SCR"});
  const TemplateSet set = load(settings);

  stamp(pm, settings, set);

  EXPECT_EQ(dir.read("OUT/A.SCR"), "Time: 02:35 PM, again 02:35 PM.");
  EXPECT_EQ(dir.read("OUT/B.SCR"), ByteString("\x1b[1m02:35 PM\0", 13));
  EXPECT_EQ(dir.read("OUT/C.SCR"), "no placeholder, 00:00 xx");
  EXPECT_EQ(lastStamped, pm);
  EXPECT_EQ(screen.text(18, 30, 50), "Screen Time: 02:35 PM");
  EXPECT_EQ(set[0].content, "Time: 00:00 XX, again 00:00 XX.");
  EXPECT_FALSE(files.isOpen(primaryNumber));

  // Every update starts again from the template's placeholders.
  stamp(later, settings, set);
  EXPECT_EQ(dir.read("OUT/A.SCR"), "Time: 14:40   , again 14:40   .");
  EXPECT_EQ(lastStamped, later);
}

TEST_F(StampingTest, LongTemplateWritesOnlyItsFirst32000BytesAndLeavesTheCopyTail) {
  // A placeholder straddles byte 32000: the loaded content ends inside it.
  ByteString whole = filler(31996) + placeholderText + filler(2000) + placeholderText;
  whole.replace(100, 8, placeholderText);
  dir.write("BIG.SCR", whole);
  ByteString oldCopy = whole;
  oldCopy.replace(100, 8, "01:15 AM");
  oldCopy.replace(31996, 8, "01:15 AM");
  dir.write("OUT/BIG.SCR", oldCopy);
  const Settings settings = settingsFor("OUT/", {"BIG.SCR"});
  const TemplateSet set = load(settings);
  ASSERT_EQ(checkSizes(files, settings, set), 0);

  stamp(pm, settings, set);

  const ByteString copy = dir.read("OUT/BIG.SCR").value();
  ASSERT_EQ(copy.size(), whole.size());
  EXPECT_EQ(copy.substr(100, 8), pm);
  EXPECT_EQ(copy.substr(31996, 4), "00:0");  // the loaded half, not replaced
  EXPECT_EQ(copy.substr(32000), oldCopy.substr(32000));
  EXPECT_EQ(copy.substr(copy.size() - 8), placeholderText);
}

TEST_F(StampingTest, CopyLongerThanItsTemplateKeepsItsTail) {
  dir.write("A.SCR", "00:00 XX|");
  dir.write("OUT/A.SCR", "old copy with a long tail");
  const Settings settings = settingsFor("OUT/", {"A.SCR"});
  stamp(pm, settings, load(settings));
  EXPECT_EQ(dir.read("OUT/A.SCR"), "02:35 PM|with a long tail");
}

TEST_F(StampingTest, CopyDeletedWhileRunningIsRecreated) {
  dir.write("A.SCR", "at 00:00 XX");
  dir.write("OUT/A.SCR", "at 00:00 XX");
  const Settings settings = settingsFor("OUT/", {"A.SCR"});
  const TemplateSet set = load(settings);
  stamp(pm, settings, set);
  std::filesystem::remove(dir / "OUT/A.SCR");
  stamp(later, settings, set);
  EXPECT_EQ(dir.read("OUT/A.SCR"), "at 14:40   ");
}

TEST_F(StampingTest, TemplateEditedOnDiskWhileRunningIsNotPickedUp) {
  dir.write("A.SCR", "at 00:00 XX");
  const Settings settings = settingsFor("OUT/", {"A.SCR"});
  std::filesystem::create_directory(dir / "OUT");
  const TemplateSet set = load(settings);
  dir.write("A.SCR", "edited 00:00 XX");
  stamp(pm, settings, set);
  EXPECT_EQ(dir.read("OUT/A.SCR"), "at 02:35 PM");
  EXPECT_EQ(dir.read("A.SCR"), "edited 00:00 XX");
}

TEST_F(StampingTest, EmptyContentCutsTheCopyToZero) {
  dir.write("EMPTY.SCR", "");
  dir.write("OUT/EMPTY.SCR", "whatever was there");
  const Settings settings = settingsFor("OUT/", {"EMPTY.SCR"});
  stamp(pm, settings, load(settings));
  ASSERT_TRUE(dir.exists("OUT/EMPTY.SCR"));
  EXPECT_EQ(std::filesystem::file_size(dir / "OUT/EMPTY.SCR"), 0u);
}

TEST_F(StampingTest, EmptyPrefixOverwritesTheTemplateItselfAndStillStampsFromMemory) {
  dir.write("A.SCR", "now 00:00 XX");
  const Settings settings = settingsFor("", {"A.SCR"});
  const TemplateSet set = load(settings);
  ASSERT_EQ(checkSizes(files, settings, set), 0);
  stamp(pm, settings, set);
  EXPECT_EQ(dir.read("A.SCR"), "now 02:35 PM");
  stamp(later, settings, set);
  EXPECT_EQ(dir.read("A.SCR"), "now 14:40   ");
}

TEST_F(StampingTest, CountZeroOnlyDrawsTheLineAndSetsLastStamped) {
  const Settings settings = settingsFor("OUT/", {});
  stamp(pm, settings, {});
  EXPECT_EQ(lastStamped, pm);
  EXPECT_EQ(screen.text(18, 30, 50), "Screen Time: 02:35 PM");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(StampingTest, CopyInMissingDirectoryRaises76AfterTheLineAndLastStamped) {
  dir.write("A.SCR", "00:00 XX");
  const Settings settings = settingsFor("NODIR/", {"A.SCR"});
  const TemplateSet set = load(settings);
  EXPECT_EQ(raisedCode([&] { stamp(pm, settings, set); }), error::pathNotFound);
  EXPECT_EQ(lastStamped, pm);
  EXPECT_EQ(screen.text(18, 30, 50), "Screen Time: 02:35 PM");
}

TEST_F(StampingTest, CopyThatIsADirectoryFailsWithoutTouchingTheOthers) {
  dir.write("A.SCR", "a 00:00 XX");
  dir.write("B.SCR", "b 00:00 XX");
  dir.write("C.SCR", "c 00:00 XX");
  dir.write("OUT/A.SCR", "a 01:00 AM");
  dir.write("OUT/C.SCR", "c 01:00 AM");
  std::filesystem::create_directories(dir / "OUT/B.SCR");
  const Settings settings = settingsFor("OUT/", {"A.SCR", "B.SCR", "C.SCR"});
  const TemplateSet set = load(settings);
  EXPECT_EQ(raisedCode([&] { stamp(pm, settings, set); }), error::accessRefused);
  EXPECT_EQ(dir.read("OUT/A.SCR"), "a 02:35 PM");
  EXPECT_EQ(dir.read("OUT/C.SCR"), "c 01:00 AM");
  EXPECT_EQ(lastStamped, pm);
}

TEST_F(StampingTest, WritesTheCopiesOneAfterTheOtherAfterDrawingTheLine) {
  dir.write("A.SCR", "a 00:00 XX");
  dir.write("B.SCR", "b 00:00 XX");
  std::filesystem::create_directory(dir / "OUT");
  const Settings settings = settingsFor("OUT/", {"A.SCR", "B.SCR"});
  const TemplateSet set = load(settings);
  fileSystem.log.clear();
  stamp(pm, settings, set);
  EXPECT_EQ(fileSystem.log,
            (std::vector<std::string>{"open OUT/A.SCR", "write OUT/A.SCR", "close OUT/A.SCR",
                                      "open OUT/B.SCR", "write OUT/B.SCR", "close OUT/B.SCR"}));
}

struct FailingWrite {
  int failingCopy;  // from 1
  int errnum;
  ErrorCode expected;
};

void PrintTo(const FailingWrite& c, std::ostream* out) {
  *out << "copy " << c.failingCopy << ", errno " << c.errnum;
}

class StampingFailure : public StampingTest, public ::testing::WithParamInterface<FailingWrite> {};

TEST_P(StampingFailure, LeavesNothingHalfDone) {
  const FailingWrite& c = GetParam();
  const std::vector<ByteString> names = {"A.SCR", "B.SCR", "C.SCR", "D.SCR"};
  for (const ByteString& name : names) {
    dir.write(name, name + " at 00:00 XX");
    dir.write("OUT/" + name, name + " at 01:00 AM");
  }
  const Settings settings = settingsFor("OUT/", names);
  const TemplateSet set = load(settings);
  fileSystem.failCall(SysCall::write, fileSystem.calls(SysCall::write) + c.failingCopy, c.errnum);

  EXPECT_EQ(raisedCode([&] { stamp(pm, settings, set); }), c.expected);

  EXPECT_EQ(lastStamped, pm);
  EXPECT_EQ(screen.text(18, 30, 50), "Screen Time: 02:35 PM");
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    const ByteString time = i + 1 < c.failingCopy ? pm : ByteString("01:00 AM");
    EXPECT_EQ(dir.read("OUT/" + names[i]), names[i] + " at " + time) << names[i];
  }
}

INSTANTIATE_TEST_SUITE_P(KthCopy, StampingFailure,
                         ::testing::Values(FailingWrite{1, ENOSPC, error::diskFull},
                                           FailingWrite{2, EFBIG, error::diskFull},
                                           FailingWrite{3, EIO, error::mediaFailure},
                                           FailingWrite{4, EROFS, error::permissionDenied}));

TEST(DrawStampedTime, FillsRow18FromColumn30InLightRed) {
  TestConsole screen;
  screen.console.setColors(13, 0);
  drawStampedTime(screen.console, pm);
  EXPECT_EQ(screen.text(18), ByteString(29, ' ') + "Screen Time: 02:35 PM" + ByteString(30, ' '));
  for (int column = 30; column <= 50; ++column) {
    EXPECT_EQ(screen.console.cell(18, column).attribute, 0x0C) << column;
  }
  EXPECT_EQ(screen.console.cell(18, 29).attribute, startAttribute);
  EXPECT_EQ(screen.console.cell(18, 51).attribute, startAttribute);
  EXPECT_EQ(screen.text(17), ByteString(80, ' '));
  EXPECT_EQ(screen.text(19), ByteString(80, ' '));
  EXPECT_EQ(screen.console.cursorRow(), 19);
  EXPECT_EQ(screen.console.cursorColumn(), 1);
  EXPECT_EQ(screen.console.currentAttribute(), 0x0C);
}

TEST(DrawStampedTime, KeepsTheBackgroundAndShowsAnyByte) {
  TestConsole screen;
  screen.console.setColors(13, 1);
  const ByteString odd("\0\x01\xb0:\xff  x", 8);
  drawStampedTime(screen.console, odd);
  EXPECT_EQ(screen.text(18, 43, 50), odd);
  EXPECT_EQ(screen.console.cell(18, 43).attribute, 0x1C);
}

}  // namespace
}  // namespace bbstime::testing
