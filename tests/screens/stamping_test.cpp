/*
 * Stamps copies of screen templates in a scratch directory and checks what lands in them, also
 * where a write is refused by an injected errno, a file-size limit or a disk that is full. A test
 * writes templates, loads them into a TemplateSet and stamps a time: the line is drawn, the time
 * recorded, then the copies are written through the logging file system. What a stamping learns of
 * a copy, such as that its blocks are reserved, is kept for the next. Small-disk tests run in a
 * forked child with its own mounts and answer by exit status. After a raised error the files are
 * closed before the next stamping.
 */
#include "screens/stamping.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "screen_files.h"
#include "support/case_name.h"
#include "support/fakes.h"
#include "support/open_files.h"
#include "support/stamp_reference.h"
#include "ui/drawing.h"

namespace bbstime::testing {
namespace {

// Both times are eight bytes long, as the placeholder is, so stamping one leaves the length of the
// text alone; the 24-hour form is padded with three spaces.
const ByteString pm = "02:35 PM";
const ByteString later = "14:40   ";

/// What the real file system under `path` says of sharing blocks.
bool noFileSharesUnder(const std::string& path) {
  // A file system of its own, so that this question adds nothing to the log and call counts the
  // tests compare.
  PosixFileSystem system;
  const auto opened = system.open(path, OpenAccess::readOnly, false, FinalLink::follow);
  // A failure counts as "files may share", which makes the caller expect one more space call.
  if (!opened.ok()) return false;
  const auto space = system.space(opened.value);
  system.close(opened.value);
  return space.ok() && space.value.noFileShares;
}

class StampingTest : public ScreenFilesTest {
 protected:
  /// Loads the listed templates as start-up does.
  TemplateSet load(const Settings& settings) { return loadTemplates(files, settings); }
  /// As the clock loop stamps: the line drawn and the time recorded, then every copy;
  /// what the writes learn of each set's copies is kept from one stamping to the next,
  /// as a run keeps it beside its set.
  void stamp(const ByteString& time, const Settings& settings, TemplateSet& set) {
    // Looked up before it is built, so the record is made at the set's first stamping and found
    // again later. The settings of later calls with the same set are not looked at.
    auto kept = copies.find(&set);
    if (kept == copies.end()) kept = copies.emplace(&set, stampedCopies(settings, set)).first;
    stamp(time, set, kept->second);
  }
  // For a set that lives for one call. Its address may be used again by another set, so its record
  // is not put in the map.
  void stamp(const ByteString& time, const Settings& settings, TemplateSet&& set) {
    StampedCopies fresh = stampedCopies(settings, set);
    stamp(time, set, fresh);
  }
  // The order matters: stampAll can raise, and the failure tests expect the line and lastStamped
  // to show the new time even then.
  void stamp(const ByteString& time, TemplateSet& set, StampedCopies& setCopies) {
    drawStampedTime(screen.console, time);
    lastStamped = time;
    stampAll(time, set, setCopies, files);
  }

  TestConsole screen;
  ByteString lastStamped;
  // Keyed by address, so a set has to stay where it is between its stampings; a second set loaded
  // from the same files starts with a record of its own.
  std::map<const TemplateSet*, StampedCopies> copies;
};

TEST_F(StampingTest, WritesEveryCopyWithThePlaceholdersReplaced) {
  dir.write("A.SCR", "Time: 00:00 XX, again 00:00 XX.");
  // Thirteen bytes: four of the escape sequence, eight of the placeholder and a zero byte, which
  // must reach the copy too.
  dir.write("B.SCR", ByteString("\x1b[1m00:00 XX\0", 13));
  dir.write("C.SCR", "no placeholder, 00:00 xx");
  // As long as the template, 31 bytes, so any byte the stamping left out would show as filler.
  dir.write("OUT/A.SCR", filler(31));
  const Settings settings = settingsFor("OUT/", {"A.SCR", "B.SCR", "C.SCR"});
  TemplateSet set = load(settings);

  stamp(pm, settings, set);

  EXPECT_EQ(dir.read("OUT/A.SCR"), "Time: 02:35 PM, again 02:35 PM.");
  EXPECT_EQ(dir.read("OUT/B.SCR"), ByteString("\x1b[1m02:35 PM\0", 13));
  EXPECT_EQ(dir.read("OUT/C.SCR"), "no placeholder, 00:00 xx");
  EXPECT_EQ(lastStamped, pm);
  EXPECT_EQ(screen.text(18, 30, 50), "Screen Time: 02:35 PM");
  // "Time: " is 6 bytes, the placeholder 8 and ", again " another 8, which puts the second slot at
  // 6 + 8 + 8 = 22.
  EXPECT_EQ(set[0].slots, (std::vector<std::uint32_t>{6, 22}));
  EXPECT_FALSE(testing::isOpen(files, primaryNumber));

  // Every update starts again from the template's placeholders.
  stamp(later, settings, set);
  EXPECT_EQ(dir.read("OUT/A.SCR"), "Time: 14:40   , again 14:40   .");
  EXPECT_EQ(lastStamped, later);
}

TEST_F(StampingTest, LongTemplateWritesOnlyItsFirst32000BytesAndLeavesTheCopyTail) {
  // A placeholder straddles byte 32000: the loaded content ends inside it.
  ByteString whole = filler(31996) + placeholderText + filler(2000) + placeholderText;
  // This one lies well inside the loaded part and must be replaced, in contrast to the one across
  // the limit.
  whole.replace(100, 8, placeholderText);
  dir.write("BIG.SCR", whole);
  ByteString oldCopy = whole;
  oldCopy.replace(100, 8, "01:15 AM");
  oldCopy.replace(31996, 8, "01:15 AM");
  dir.write("OUT/BIG.SCR", oldCopy);
  const Settings settings = settingsFor("OUT/", {"BIG.SCR"});
  TemplateSet set = load(settings);
  ASSERT_FALSE(checkSizes(files, settings, set));

  stamp(pm, settings, set);

  const ByteString copy = dir.read("OUT/BIG.SCR").value();
  ASSERT_EQ(copy.size(), whole.size());
  EXPECT_EQ(copy.substr(100, 8), pm);
  // The load ends after "00:0", which is no whole placeholder, so those four bytes are written as
  // they stand. The old copy's "5 AM" follows them from byte 32000 on.
  EXPECT_EQ(copy.substr(31996, 4), "00:0");  // the loaded half, not replaced
  EXPECT_EQ(copy.substr(32000), oldCopy.substr(32000));
  // The old copy still had its last placeholder; finding it there shows that nothing past the
  // loaded part was stamped.
  EXPECT_EQ(copy.substr(copy.size() - 8), placeholderText);
}

TEST_F(StampingTest, CopyLongerThanItsTemplateKeepsItsTail) {
  dir.write("A.SCR", "00:00 XX|");
  dir.write("OUT/A.SCR", "old copy with a long tail");
  const Settings settings = settingsFor("OUT/", {"A.SCR"});
  // The template is 9 bytes long, so "old copy " is overwritten and the copy is not cut after it.
  stamp(pm, settings, load(settings));
  EXPECT_EQ(dir.read("OUT/A.SCR"), "02:35 PM|with a long tail");
}

TEST_F(StampingTest, CopyDeletedWhileRunningIsRecreated) {
  dir.write("A.SCR", "at 00:00 XX");
  dir.write("OUT/A.SCR", "at 00:00 XX");
  const Settings settings = settingsFor("OUT/", {"A.SCR"});
  TemplateSet set = load(settings);
  stamp(pm, settings, set);
  std::filesystem::remove(dir / "OUT/A.SCR");
  // The set's record still describes the removed file; the copy must come back whole all the same.
  stamp(later, settings, set);
  EXPECT_EQ(dir.read("OUT/A.SCR"), "at 14:40   ");
}

TEST_F(StampingTest, TemplateEditedOnDiskWhileRunningIsNotPickedUp) {
  dir.write("A.SCR", "at 00:00 XX");
  const Settings settings = settingsFor("OUT/", {"A.SCR"});
  // A missing copy is created by the stamping, but its folder is not: without this line the
  // stamping would raise pathNotFound.
  std::filesystem::create_directory(dir / "OUT");
  TemplateSet set = load(settings);
  dir.write("A.SCR", "edited 00:00 XX");
  stamp(pm, settings, set);
  EXPECT_EQ(dir.read("OUT/A.SCR"), "at 02:35 PM");
  EXPECT_EQ(dir.read("A.SCR"), "edited 00:00 XX");
}

// Content of at least one byte leaves the tail of a longer copy alone; empty content is different
// and truncates the copy.
TEST_F(StampingTest, EmptyContentCutsTheCopyToZero) {
  dir.write("EMPTY.SCR", "");
  dir.write("OUT/EMPTY.SCR", "whatever was there");
  const Settings settings = settingsFor("OUT/", {"EMPTY.SCR"});
  stamp(pm, settings, load(settings));
  ASSERT_TRUE(dir.exists("OUT/EMPTY.SCR"));
  EXPECT_EQ(std::filesystem::file_size(dir / "OUT/EMPTY.SCR"), 0u);
}

TEST_F(StampingTest, CopyThatBecameATemplatesFileIsRefusedWithNothingWritten) {
  dir.write("A.SCR", "a 00:00 XX");
  dir.write("B.SCR", "b 00:00 XX");
  dir.write("OUT/A.SCR", "a 01:00 AM");
  dir.write("OUT/B.SCR", "b 01:00 AM");
  const Settings settings = settingsFor("OUT/", {"A.SCR", "B.SCR"});
  TemplateSet set = load(settings);
  ASSERT_FALSE(checkSizes(files, settings, set));
  stamp(pm, settings, set);
  // While running, B's copy is replaced by a link to A's template.
  std::filesystem::remove(dir / "OUT/B.SCR");
  // A hard link is the same file under another name, so comparing paths would not reveal it.
  // Writing through OUT/B.SCR would change A's template.
  std::filesystem::create_hard_link(dir / "A.SCR", dir / "OUT/B.SCR");
  EXPECT_EQ(raisedCode([&] { stamp(later, settings, set); }), error::accessRefused);
  // A comes before the refused copy and was already stamped; the refusal undoes nothing.
  EXPECT_EQ(dir.read("OUT/A.SCR"), "a 14:40   ");
  EXPECT_EQ(dir.read("A.SCR"), "a 00:00 XX");
  files.closeAllFiles();
}

// With an empty prefix the copy's name is the template's own. The size check and the stamping must
// each refuse it, so the stamping is tried even after the check has raised.
TEST_F(StampingTest, EmptyPrefixIsRefusedBeforeAnyTemplateIsOverwritten) {
  dir.write("A.SCR", "now 00:00 XX");
  const Settings settings = settingsFor("", {"A.SCR"});
  TemplateSet set = load(settings);
  EXPECT_EQ(raisedCode([&] { checkSizes(files, settings, set); }), error::accessRefused);
  files.closeAllFiles();
  EXPECT_EQ(raisedCode([&] { stamp(pm, settings, set); }), error::accessRefused);
  EXPECT_EQ(dir.read("A.SCR"), "now 00:00 XX");
  files.closeAllFiles();
}

TEST_F(StampingTest, CountZeroOnlyDrawsTheLineAndSetsLastStamped) {
  const Settings settings = settingsFor("OUT/", {});
  stamp(pm, settings, TemplateSet{});
  EXPECT_EQ(lastStamped, pm);
  EXPECT_EQ(screen.text(18, 30, 50), "Screen Time: 02:35 PM");
  // Not even the output folder is made when there is nothing to stamp.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(StampingTest, CopyInMissingDirectoryRaises76AfterTheLineAndLastStamped) {
  dir.write("A.SCR", "00:00 XX");
  const Settings settings = settingsFor("NODIR/", {"A.SCR"});
  TemplateSet set = load(settings);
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
  TemplateSet set = load(settings);
  EXPECT_EQ(raisedCode([&] { stamp(pm, settings, set); }), error::accessRefused);
  // The copies are taken in order and the failure ends the run: A, ahead of the directory, has the
  // new time, and C, behind it, keeps the old one.
  EXPECT_EQ(dir.read("OUT/A.SCR"), "a 02:35 PM");
  EXPECT_EQ(dir.read("OUT/C.SCR"), "c 01:00 AM");
  EXPECT_EQ(lastStamped, pm);
}

TEST_F(StampingTest, WritesTheCopiesOneAfterTheOtherAfterDrawingTheLine) {
  dir.write("A.SCR", "a 00:00 XX");
  dir.write("B.SCR", "b 00:00 XX");
  std::filesystem::create_directory(dir / "OUT");
  const Settings settings = settingsFor("OUT/", {"A.SCR", "B.SCR"});
  TemplateSet set = load(settings);
  // Drops what loading the templates logged, so that the comparison starts at the first copy's
  // open.
  fileSystem.log.clear();
  stamp(pm, settings, set);
  // One positioned write per copy, after a look at what was opened; the blocks are
  // reserved at the first write of each copy's file. Its file system is asked for each,
  // unless the first answer said that no file on it shares blocks (ext4, tmpfs).
  std::vector<std::string> first = {"open OUT/A.SCR",  "length OUT/A.SCR", "reserve OUT/A.SCR",
                                    "space OUT/A.SCR", "write OUT/A.SCR",  "close OUT/A.SCR",
                                    "open OUT/B.SCR",  "length OUT/B.SCR", "reserve OUT/B.SCR"};
  if (!noFileSharesUnder("OUT/A.SCR")) first.emplace_back("space OUT/B.SCR");
  first.insert(first.end(), {"write OUT/B.SCR", "close OUT/B.SCR"});
  EXPECT_EQ(fileSystem.log, first);
  const int writes = fileSystem.calls(SysCall::write);
  fileSystem.log.clear();
  stamp(later, settings, set);
  // Neither reserve nor space appears now: the first stamping reserved the blocks of these same
  // files, and the record kept with the set remembers it.
  EXPECT_EQ(fileSystem.log,
            (std::vector<std::string>{"open OUT/A.SCR", "length OUT/A.SCR", "write OUT/A.SCR",
                                      "close OUT/A.SCR", "open OUT/B.SCR", "length OUT/B.SCR",
                                      "write OUT/B.SCR", "close OUT/B.SCR"}));
  // The log folds an entry repeated at once, so a write in pieces would look like one there; the
  // call count shows that each copy took a single write.
  EXPECT_EQ(fileSystem.calls(SysCall::write), writes + 2);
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
  TemplateSet set = load(settings);
  // Call numbers run from the start of the test, so the writes made so far are added. As a copy
  // takes one write, the k-th write from here is the k-th copy's.
  fileSystem.failCall(SysCall::write, fileSystem.calls(SysCall::write) + c.failingCopy, c.errnum);

  EXPECT_EQ(raisedCode([&] { stamp(pm, settings, set); }), c.expected);

  EXPECT_EQ(lastStamped, pm);
  EXPECT_EQ(screen.text(18, 30, 50), "Screen Time: 02:35 PM");
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    // With failingCopy 3, i of 0 and 1 give 1 and 2, both below 3: A and B hold the new time, C
    // and D the old one.
    const ByteString time = i + 1 < c.failingCopy ? pm : ByteString("01:00 AM");
    EXPECT_EQ(dir.read("OUT/" + names[i]), names[i] + " at " + time) << names[i];
  }
}

INSTANTIATE_TEST_SUITE_P(KthCopy, StampingFailure,
                         ::testing::Values(FailingWrite{1, ENOSPC, error::diskFull},
                                           FailingWrite{2, EFBIG, error::diskFull},
                                           FailingWrite{3, EIO, error::mediaFailure},
                                           FailingWrite{4, EROFS, error::lockedOrReadOnly}),
                         PrintedName());

struct SlotCase {
  const char* label;
  ByteString content;
};

void PrintTo(const SlotCase& c, std::ostream* out) {
  *out << c.label;
}

/// A full-size screen with `count` placeholders spread over it.
ByteString spreadPlaceholders(std::size_t length, int count) {
  // Needs a count above zero and a spacing of at least 45 bytes, so that the placeholder at offset
  // 37 ends inside its own stretch. For 32000 bytes and 20 placeholders the spacing is 1600: they
  // start at 37, 1637 and so on up to 30437. The replacement is as long as what it replaces, so
  // the length stays.
  ByteString content = filler(length);
  const std::size_t spacing = length / static_cast<std::size_t>(count);
  for (int p = 0; p < count; ++p) {
    content.replace(static_cast<std::size_t>(p) * spacing + 37, placeholderText.size(),
                    placeholderText);
  }
  return content;
}

class StampedBytes : public StampingTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(StampedBytes, CopyHoldsWhatTheTextBuildingPathWrote) {
  const ByteString& whole = GetParam().content;
  // Capital letters where the template's filler has small ones, so a filler byte the stamping
  // failed to write can be told from one it wrote.
  const ByteString oldCopy = filler(whole.size(), 'A');
  dir.write("T.SCR", whole);
  dir.write("OUT/T.SCR", oldCopy);
  const Settings settings = settingsFor("OUT/", {"T.SCR"});
  TemplateSet set = load(settings);
  ASSERT_FALSE(checkSizes(files, settings, set));
  const ByteString loaded = whole.substr(0, maxTemplateBytes);

  // Again and again: each update overwrites the slots the one before filled.
  for (const ByteString& time : {pm, later, ByteString("\0\xff:00 XX", 8), pm}) {
    stamp(time, settings, set);
    // The reference text covers the loaded part; whatever lies beyond maxTemplateBytes must still
    // be the old copy's.
    const ByteString expected = stampedText(loaded, time) + oldCopy.substr(loaded.size());
    ASSERT_EQ(dir.read("OUT/T.SCR"), expected) << "after stamping " << time;
  }
  EXPECT_EQ(dir.read("T.SCR"), whole);
}

// The near misses test where a search goes on after a partial match: in "00:00 X00:00 XX" seven
// bytes match before the eighth fails, and the placeholder starts at byte 7. In the case ending at
// byte 32000, 8 + 31984 + 8 = 32000, so the second placeholder is just loaded whole and the third
// not at all.
INSTANTIATE_TEST_SUITE_P(
    Templates, StampedBytes,
    ::testing::Values(SlotCase{"at the start", placeholderText + filler(40)},
                      SlotCase{"at the end", filler(40) + placeholderText},
                      SlotCase{"only a placeholder", placeholderText},
                      SlotCase{"next to each other", filler(3) + "00:00 XX00:00 XX" + filler(3)},
                      SlotCase{"one byte short of overlapping", "00:00 X00:00 XX"},
                      SlotCase{"two bytes short of overlapping", "00:00 00:00 XX"},
                      SlotCase{"a zero before one", "000:00 XX0"}, SlotCase{"none", filler(50)},
                      SlotCase{"32000 bytes with 20", spreadPlaceholders(maxTemplateBytes, 20)},
                      SlotCase{"longer, the last loaded one ending at byte 32000",
                               placeholderText + filler(31984) + placeholderText + placeholderText +
                                   filler(9)},
                      SlotCase{"longer, one across byte 32000",
                               filler(31996) + placeholderText + filler(2000) + placeholderText}),
    PrintedName());

class StampingLimits : public StampingTest {
 protected:
  /// Three copies of 20-byte templates, holding an older time.
  void SetUp() override {
    for (const ByteString& name : names) {
      // Five bytes of name, four of " at ", eight of placeholder and three of "!!!" make the 20
      // bytes that the limit and size checks count on.
      dir.write(name, name + " at 00:00 XX!!!");
      dir.write("OUT/" + name, name + " at 01:00 AM!!!");
    }
    set = load(settings);
  }
  // The first `stamped` copies must hold the new time and the others the old one, as a run stopped
  // by a failure leaves them.
  void expectCopies(int stamped) const {
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
      const ByteString time = i < stamped ? pm : ByteString("01:00 AM");
      EXPECT_EQ(dir.read("OUT/" + names[i]), names[i] + " at " + time + "!!!") << names[i];
    }
  }

  // Declared before the settings, which are built from it: members are initialised in the order of
  // their declaration.
  const std::vector<ByteString> names = {"A.SCR", "B.SCR", "C.SCR"};
  const Settings settings = settingsFor("OUT/", names);
  TemplateSet set;
};

TEST_F(StampingLimits, FileSizeLimitIsAskedOncePerStampingAndAWritePastItIsNotBegun) {
  const int asked = process.limitAsked();
  process.setFileSizeLimit(20);  // exactly the length: allowed
  stamp(pm, settings, set);
  expectCopies(3);
  EXPECT_EQ(process.limitAsked(), asked + 1);

  // Puts the older time back; otherwise the copies would hold the new time already and a write in
  // the refused run could go unnoticed.
  dir.write("OUT/A.SCR", "A.SCR at 01:00 AM!!!");
  dir.write("OUT/B.SCR", "B.SCR at 01:00 AM!!!");
  dir.write("OUT/C.SCR", "C.SCR at 01:00 AM!!!");
  // One byte short of a copy. A write begun under such a limit would put down 19 bytes before it
  // failed, so the length has to be compared first; the unchanged write count shows that it was.
  process.setFileSizeLimit(19);
  const int writes = fileSystem.calls(SysCall::write);
  EXPECT_EQ(raisedCode([&] { stamp(pm, settings, set); }), error::diskFull);
  EXPECT_EQ(fileSystem.calls(SysCall::write), writes);
  expectCopies(0);
  // One question for each of the two stampings, although the first wrote three copies.
  EXPECT_EQ(process.limitAsked(), asked + 2);
}

struct ReserveFault {
  int errnum;
  ErrorCode expected;  // 0: the copies are stamped all the same
};

void PrintTo(const ReserveFault& c, std::ostream* out) {
  *out << "errno " << c.errnum;
}

class ReserveFailure : public StampingLimits, public ::testing::WithParamInterface<ReserveFault> {};

TEST_P(ReserveFailure, OfTheSecondCopyStopsBeforeItsFirstByteOrIsPassedBy) {
  const ReserveFault& c = GetParam();
  // Each copy's first write is preceded by one reservation, so the second from here belongs to B.
  fileSystem.failCall(SysCall::reserve, fileSystem.calls(SysCall::reserve) + 2, c.errnum);
  EXPECT_EQ(raisedCode([&] { stamp(pm, settings, set); }), c.expected);
  // An expected code of 0 means that nothing was raised and all three are stamped; otherwise A
  // alone was finished before B failed.
  expectCopies(c.expected == 0 ? 3 : 1);
  for (const ByteString& name : names) {
    // Neither a failed reservation nor a successful one may change the length of a copy.
    EXPECT_EQ(std::filesystem::file_size(dir / ("OUT/" + name)), 20u) << name;
  }
}

// ENOSPC and EDQUOT say that there is no room and EIO that the medium failed, so these stop the
// copy. The last three say nothing about the room: the write goes ahead and would report a full
// disk itself.
INSTANTIATE_TEST_SUITE_P(Errnos, ReserveFailure,
                         ::testing::Values(ReserveFault{ENOSPC, error::diskFull},
                                           ReserveFault{EDQUOT, error::diskFull},
                                           ReserveFault{EIO, error::mediaFailure},
                                           ReserveFault{EOPNOTSUPP, 0}, ReserveFault{ENODEV, 0},
                                           ReserveFault{EINTR, 0}),
                         PrintedName());

// A reservation is remembered when it has succeeded. The failure falls on the first copy, so the
// other two are not reached and are still new at the next stamping.
TEST_F(StampingLimits, ReservesEachCopyOnceAndAgainAfterAFailedReservation) {
  fileSystem.failNext(SysCall::reserve, ENOSPC);
  const int reserved = fileSystem.calls(SysCall::reserve);
  EXPECT_EQ(raisedCode([&] { stamp(pm, settings, set); }), error::diskFull);
  files.closeAllFiles();  // as the end of the program does after a failure
  stamp(later, settings, set);
  stamp(pm, settings, set);
  // The failed one, then once for each of the three copies.
  EXPECT_EQ(fileSystem.calls(SysCall::reserve), reserved + 4);
  expectCopies(3);
}

TEST_F(StampingLimits, ACopyRefusedForWantOfSpaceIsReservedAndAskedAgain) {
  // The space question comes after the reservation, so A's blocks had been reserved when the
  // refusal came. That success must not be kept.
  fileSystem.failNext(SysCall::space, ENOSPC);
  EXPECT_EQ(raisedCode([&] { stamp(pm, settings, set); }), error::diskFull);
  files.closeAllFiles();  // as the end of the program does after a failure
  const int reserved = fileSystem.calls(SysCall::reserve);
  stamp(later, settings, set);
  stamp(pm, settings, set);
  // The refused copy is taken as new again, as the two the failure never reached are.
  EXPECT_EQ(fileSystem.calls(SysCall::reserve), reserved + 3);
  expectCopies(3);
}

/// What a real file-size limit does to a stamping, in a child process so that the limit
/// does not reach the test run: the child's status is the raised code.
TEST_F(StampingLimits, RealFileSizeLimitFailsTheCopyWithoutTouchingIt) {
  const ByteString big = spreadPlaceholders(maxTemplateBytes, 20);
  const ByteString oldCopy = filler(maxTemplateBytes, 'A');
  dir.write("BIG.SCR", big);
  dir.write("OUT/BIG.SCR", oldCopy);
  const Settings bigSettings = settingsFor("OUT/", {"BIG.SCR"});
  TemplateSet bigSet = load(bigSettings);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // SIGXFSZ is ignored first, as its default action would kill the child before the failed write
  // could be reported as a code.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // About half of the 32000-byte copy: a write begun in spite of the limit would leave the new
    // time in some slots and the old one in the rest.
    const struct rlimit limit { 16384, 16384 };
    // A status of its own, so that a limit that could not be set is not taken for a raised code.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
    ::_exit(raisedCode([&] { stamp(pm, bigSettings, bigSet); }));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), error::diskFull);
  EXPECT_EQ(dir.read("OUT/BIG.SCR"), oldCopy);
}

/// In a child process with its own mount namespace, and a small tmpfs at SMALL when
/// `options` are given: what `body` returns, or cannotMount where that cannot be had.
constexpr int cannotMount = 200;
int onSmallTmpfs(const char* options, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The mounts are made private before anything is mounted, so that the small file system does
    // not spread to the host. SMALL is a relative path and must exist before the call.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        (options != nullptr && ::mount("bbstime-test", "SMALL", "tmpfs", 0, options) != 0)) {
      ::_exit(cannotMount);
    }
    ::_exit(body());
  }
  int status = 0;
  // A failed fork or wait, or a child ended by a signal, gives -1. That differs from cannotMount,
  // so the callers fail instead of skipping. What the body finds reaches the parent through its
  // return value alone, and an exit status keeps just the low 8 bits of it.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

/// A sparse copy on a nearly full file system (a small tmpfs in a mount namespace of a
/// child process): the room for half the copy is left, so a write begun would tear it.
TEST_F(StampingLimits, RealFullDiskFailsASparseCopyWithoutTouchingIt) {
  const ByteString big = spreadPlaceholders(maxTemplateBytes, 20);
  dir.write("BIG.SCR", big);
  std::filesystem::create_directory(dir / "SMALL");
  const Settings bigSettings = settingsFor("SMALL/", {"BIG.SCR"});
  TemplateSet bigSet = load(bigSettings);
  constexpr int copyChanged = 201;
  const int got = onSmallTmpfs("size=64k", [&] {
    const int copy = ::open("SMALL/BIG.SCR", O_CREAT | O_RDWR, 0644);
    // ftruncate gives the file its full length without blocks behind it, so its size alone does
    // not show that the room is missing.
    if (copy < 0 || ::ftruncate(copy, maxTemplateBytes) != 0) return cannotMount;
    ::close(copy);
    // 48 of the 64 KiB taken: 16 KiB left for a copy of 32000 bytes.
    const int fill = ::open("SMALL/FILL", O_CREAT | O_WRONLY, 0644);
    const ByteString block(48 * 1024, 'f');
    if (fill < 0 ||
        ::write(fill, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
      return cannotMount;
    }
    ::close(fill);
    const int code = raisedCode([&] { stamp(pm, bigSettings, bigSet); });
    const auto after = dir.read("SMALL/BIG.SCR");
    // An untouched sparse file reads as zeros, so any other content means that bytes were written
    // before the failure.
    return after == std::string(maxTemplateBytes, '\0') ? code : copyChanged;
  });
  if (got == cannotMount) GTEST_SKIP() << "no small tmpfs can be mounted here";
  EXPECT_EQ(got, error::diskFull) << "201: the copy was changed";
}

TEST_F(StampingLimits, ACopyMadeAnewWhileRunningIsReservedAgain) {
  const ByteString big = spreadPlaceholders(maxTemplateBytes, 20);
  dir.write("BIG.SCR", big);
  std::filesystem::create_directory(dir / "SMALL");
  const Settings bigSettings = settingsFor("SMALL/", {"BIG.SCR"});
  TemplateSet bigSet = load(bigSettings);
  constexpr int copyChanged = 201;
  const int got = onSmallTmpfs("size=64k", [&] {
    dir.write("SMALL/BIG.SCR", ByteString(maxTemplateBytes, 'o'));
    // This stamping records the file's blocks as reserved. The file made below has the same name
    // and length but no blocks, so the record must not be applied to it.
    if (raisedCode([&] { stamp(pm, bigSettings, bigSet); }) != 0) return cannotMount;
    // Deleted and made anew, sparse, with room left for half of it.
    std::filesystem::remove(dir / "SMALL/BIG.SCR");
    const int copy = ::open("SMALL/BIG.SCR", O_CREAT | O_RDWR, 0644);
    if (copy < 0 || ::ftruncate(copy, maxTemplateBytes) != 0) return cannotMount;
    ::close(copy);
    const ByteString block(48 * 1024, 'f');
    // 48 of the 64 KiB again, now that the removed copy has given its blocks back: 16 KiB remain
    // for 32000 bytes.
    dir.write("SMALL/FILL", block);
    const int code = raisedCode([&] { stamp(later, bigSettings, bigSet); });
    return dir.read("SMALL/BIG.SCR") == std::string(maxTemplateBytes, '\0') ? code : copyChanged;
  });
  if (got == cannotMount) GTEST_SKIP() << "no small tmpfs can be mounted here";
  EXPECT_EQ(got, error::diskFull) << "201: the copy was changed";
}

TEST_F(StampingLimits, ACreationOnAFullDiskIs61) {
  std::filesystem::create_directory(dir / "SMALL");
  // The folder and FILL take both inodes: none is left for a new file.
  for (const char* options : {"size=64k,nr_inodes=2"}) {
    SCOPED_TRACE(options);
    const int got = onSmallTmpfs(options, [&] {
      dir.write("SMALL/FILL", ByteString(4096, 'f'));
      // Running out of inodes is reported as ENOSPC although most of the 64 KiB is free. Whether
      // the open or the first write raises it makes no difference here.
      return raisedCode([&] {
        files.openFile("SMALL/NEW.SCR", FileMode::Binary, primaryNumber, 1);
        CopyWrites::writeFromStart(files, primaryNumber, "x");
      });
    });
    if (got == cannotMount) GTEST_SKIP() << "no small tmpfs can be mounted here";
    EXPECT_EQ(got, error::diskFull);
  }
}

TEST_F(StampingTest, WhereEveryRewriteTakesNewBlocksTheFreeSpaceIsAskedAtEachUpdate) {
  dir.write("A.SCR", "a 00:00 XX");
  dir.write("OUT/A.SCR", "a 01:00 AM");
  const Settings settings = settingsFor("OUT/", {"A.SCR"});
  TemplateSet set = load(settings);
  // The copy is 10 bytes long, so a free space of exactly 10 is enough.
  fileSystem.spaceAnswer = FileSpace{true, 10};
  stamp(pm, settings, set);
  EXPECT_EQ(dir.read("OUT/A.SCR"), "a 02:35 PM");
  fileSystem.log.clear();
  // One byte short of the whole copy: refused with nothing written.
  fileSystem.spaceAnswer = FileSpace{true, 9};
  EXPECT_EQ(raisedCode([&] { stamp(later, settings, set); }), error::diskFull);
  EXPECT_EQ(dir.read("OUT/A.SCR"), "a 02:35 PM");
  // No reservation this time, as the file's blocks were reserved before. The space question stands
  // ahead of the write, which is why the refusal leaves the copy alone.
  EXPECT_EQ(fileSystem.log,
            (std::vector<std::string>{"open OUT/A.SCR", "length OUT/A.SCR", "space OUT/A.SCR"}));
  files.closeAllFiles();
  // Where the file system does not copy on write, the reserved blocks answer for it.
  fileSystem.spaceAnswer = FileSpace{false, 0};
  // A newly loaded set has its own record, so the copy-on-write answer learned with the first set
  // does not reach it.
  TemplateSet plain = load(settings);
  stamp(pm, settings, plain);
  fileSystem.log.clear();
  stamp(later, settings, plain);
  EXPECT_EQ(dir.read("OUT/A.SCR"), "a 14:40   ");
  // The free space given is 0, and still the copy is written: once the blocks are reserved it is
  // not asked for.
  EXPECT_EQ(std::ranges::count(fileSystem.log, std::string("space OUT/A.SCR")), 0);
}

/// Fills the file system under `path` until it takes no more, the data on disk.
void fillUp(const std::filesystem::path& path) {
  const int fill = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  if (fill < 0) return;
  // Goes on to a smaller block when a write fails or falls short, so the gaps too small for 1 MiB
  // are filled as well.
  for (const std::size_t size : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{512}}) {
    const ByteString block(size, 'f');
    while (::write(fill, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
    }
  }
  ::fsync(fill);
  ::close(fill);
}

/// A copy on a full btrfs, which puts every overwrite in new blocks: the blocks allocated
/// at the first update promise nothing to the second, so the free space is asked.
TEST_F(StampingLimits, AFullCopyOnWriteDiskFailsTheCopyWithoutTouchingIt) {
  if (::access("/usr/sbin/mkfs.btrfs", X_OK) != 0 && ::access("/sbin/mkfs.btrfs", X_OK) != 0) {
    GTEST_SKIP() << "no mkfs.btrfs here";
  }
  const ByteString big = spreadPlaceholders(maxTemplateBytes, 20);
  dir.write("BIG.SCR", big);
  std::filesystem::create_directory(dir / "SMALL");
  const Settings bigSettings = settingsFor("SMALL/", {"BIG.SCR"});
  TemplateSet bigSet = load(bigSettings);
  constexpr int copyTorn = 201;
  const std::string image = (dir / "disk.img").string();
  {
    const int made = ::open(image.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(made, 0);
    // A sparse image of 128 MiB, which takes room on the host as it is written to.
    ASSERT_EQ(::ftruncate(made, 128 << 20), 0);
    ::close(made);
  }
  const std::string format = "mkfs.btrfs -q -f '" + image + "' >/dev/null 2>&1";
  if (std::system(format.c_str()) != 0) GTEST_SKIP() << "mkfs.btrfs failed";
  // No tmpfs here: the child gets its private mounts, and the body mounts the image itself.
  const int got = onSmallTmpfs(nullptr, [&] {
    const std::string mountIt = "mount -o loop '" + image + "' SMALL >/dev/null 2>&1";
    if (std::system(mountIt.c_str()) != 0) return cannotMount;
    dir.write("SMALL/BIG.SCR", ByteString(maxTemplateBytes, 'o'));
    if (raisedCode([&] { stamp(pm, bigSettings, bigSet); }) != 0) return cannotMount;
    // Taken after the first stamping, so that a refused second one can be compared with exactly
    // what it should have left.
    const auto first = dir.read("SMALL/BIG.SCR");
    fillUp(dir / "SMALL/FILL");
    const int code = raisedCode([&] { stamp(later, bigSettings, bigSet); });
    files.closeAllFiles();
    // Read before the unmount, after which the path leads to the plain folder beneath.
    const auto after = dir.read("SMALL/BIG.SCR");
    ::umount2("SMALL", MNT_DETACH);
    // Refused with the copy as it was, or written whole where room was left after all.
    if (code == error::diskFull && after == first) return code;
    // The copy as a complete second stamping would leave it. The search resumes behind each
    // replaced slot, and the length does not change.
    ByteString whole = big;
    for (std::size_t at = whole.find(placeholderText); at != ByteString::npos;
         at = whole.find(placeholderText, at + placeholderText.size())) {
      whole.replace(at, placeholderText.size(), later);
    }
    if (code == 0 && after == whole) return code;
    return copyTorn;
  });
  if (got == cannotMount) GTEST_SKIP() << "no btrfs on a loop device can be mounted here";
  EXPECT_TRUE(got == error::diskFull || got == 0) << got << " (201: the copy was torn)";
}

/// Whether `copy` holds one text in every placeholder slot of `content`.
bool holdsOneTime(const ByteString& copy, const ByteString& content) {
  // The text itself is not judged: a copy that still shows the placeholder in every slot passes,
  // and so does content without any. The copy must reach as far as each slot's start, since substr
  // throws beyond the end.
  std::optional<ByteString> seen;
  for (std::size_t at = content.find(placeholderText); at != ByteString::npos;
       at = content.find(placeholderText, at + placeholderText.size())) {
    const ByteString here = copy.substr(at, placeholderText.size());
    if (seen && here != *seen) return false;
    seen = here;
  }
  return true;
}

/// A small btrfs of mixed block groups (data and metadata share every chunk), as
/// mkfs.btrfs --mixed makes for small disks: its free figure counts room that only
/// metadata may take, and a rewrite that runs out of room stops part way. From a full
/// disk the room grows 4 KiB at a time; at each step every copy is stamped, and each must
/// then show one time in all its placeholders, old or new, until a pass stamps them all.
TEST_F(StampingLimits, ACopyOnAFullBtrfsIsNeverLeftWithTwoTimes) {
  if (::access("/usr/sbin/mkfs.btrfs", X_OK) != 0 && ::access("/sbin/mkfs.btrfs", X_OK) != 0) {
    GTEST_SKIP() << "no mkfs.btrfs here";
  }
  constexpr int copies = 20;
  constexpr int steps = 32;
  constexpr int copyTorn = 201;
  constexpr int neverFull = 202;
  const ByteString big = spreadPlaceholders(maxTemplateBytes, 20);
  std::vector<ByteString> names;
  for (int i = 0; i < copies; ++i) {
    // Appended, not summed: g++ 12 at -O3 misreads "T" + std::string as an overlap.
    names.emplace_back("T");
    names.back() += std::to_string(i);
    names.back() += ".SCR";
    dir.write(names.back(), big);
  }
  std::filesystem::create_directory(dir / "SMALL");
  const Settings smallSettings = settingsFor("SMALL/", names);
  TemplateSet smallSet = load(smallSettings);
  const std::string image = (dir / "disk.img").string();
  dir.write("disk.img", "");
  std::filesystem::resize_file(image, 128 << 20);
  const std::string format = "mkfs.btrfs -q -f --mixed '" + image + "' >/dev/null 2>&1";
  if (std::system(format.c_str()) != 0) GTEST_SKIP() << "mkfs.btrfs failed";
  const int got = onSmallTmpfs(nullptr, [&] {
    const std::string mountIt = "mount -o loop '" + image + "' SMALL >/dev/null 2>&1";
    if (std::system(mountIt.c_str()) != 0) return cannotMount;
    // The copies begin as the templates themselves, so the placeholder counts as their old time.
    for (const ByteString& name : names) dir.write("SMALL/" + name, big);
    for (int step = 0; step < steps; ++step) {
      // Made before the disk is filled, so that removing one gives back 4096 bytes. A copy needs
      // 32000, so the free room passes through sizes that hold part of a copy.
      dir.write("SMALL/ROOM" + std::to_string(step), ByteString(4096, 'r'));
    }
    ::sync();
    fillUp(dir / "SMALL/FILL");
    // A pass that stamps everything counts after at least one refusal; before that, the disk was
    // not full and the run has shown nothing.
    int refused = 0;
    int result = neverFull;
    for (int step = 0; step < steps && result == neverFull; ++step) {
      std::filesystem::remove(dir / ("SMALL/ROOM" + std::to_string(step)));
      ::sync();
      // Eight bytes at each step, "10:07   " for step 7, and different each time, so slots left
      // from an earlier step stand out.
      const ByteString time =
          "10:" + ByteString(step < 10 ? "0" : "") + std::to_string(step) + "   ";
      const int code = raisedCode([&] { stamp(time, smallSettings, smallSet); });
      files.closeAllFiles();
      if (code == error::diskFull) ++refused;
      if (code == 0 && refused > 0) result = 0;
      // Checked after the success test and at every step, refused or not, so that a torn copy
      // overrides a result of 0.
      for (const ByteString& name : names) {
        if (!holdsOneTime(dir.read("SMALL/" + name).value_or(""), big)) result = copyTorn;
      }
    }
    ::umount2("SMALL", MNT_DETACH);
    return result;
  });
  if (got == cannotMount) GTEST_SKIP() << "no btrfs on a loop device can be mounted here";
  EXPECT_EQ(got, 0) << "201: a copy was left with two times; 202: the disk never filled";
}

TEST_F(StampingLimits, DeviceThatCannotReserveStillTakesTheWrite) {
  // /dev/full has no blocks to reserve; its write reports the full disk as ever.
  dir.write("FULL", placeholderText);
  const Settings deviceSettings = settingsFor("/dev/", {"FULL"});
  TemplateSet deviceSet = load(deviceSettings);
  EXPECT_EQ(raisedCode([&] { stamp(pm, deviceSettings, deviceSet); }), error::diskFull);
}

TEST(DrawStampedTime, FillsRow18FromColumn30InLightRed) {
  TestConsole screen;
  screen.console.setColors(13, 0);
  drawStampedTime(screen.console, pm);
  // 29 blanks, 21 characters and 30 blanks fill the 80 columns; the 21 end at column 50, with the
  // time itself in columns 43 to 50.
  EXPECT_EQ(screen.text(18), ByteString(29, ' ') + "Screen Time: 02:35 PM" + ByteString(30, ' '));
  for (int column = 30; column <= 50; ++column) {
    // 0x0C is light red on black: the 13 set before gives way and the background stays.
    EXPECT_EQ(screen.console.cell(18, column).attribute, 0x0C) << column;
  }
  EXPECT_EQ(screen.console.cell(18, 29).attribute, startAttribute);
  EXPECT_EQ(screen.console.cell(18, 51).attribute, startAttribute);
  EXPECT_EQ(screen.text(17), ByteString(80, ' '));
  EXPECT_EQ(screen.text(19), ByteString(80, ' '));
  // The cursor is left at the start of the next row and the colour stays light red, so whoever
  // draws next sets both anew.
  EXPECT_EQ(screen.console.cursorRow(), 19);
  EXPECT_EQ(screen.console.cursorColumn(), 1);
  EXPECT_EQ(screen.console.currentAttribute(), 0x0C);
}

TEST(DrawStampedTime, KeepsTheBackgroundAndShowsAnyByte) {
  TestConsole screen;
  screen.console.setColors(13, 1);
  // Eight bytes, among them a zero, a control byte and 0xFF: each must take one cell and none may
  // act on the cursor or end the text.
  const ByteString odd("\0\x01\xb0:\xff  x", 8);
  drawStampedTime(screen.console, odd);
  EXPECT_EQ(screen.text(18, 43, 50), odd);
  // Background 1 in the high half and light red, 12, in the low half make 0x1C.
  EXPECT_EQ(screen.console.cell(18, 43).attribute, 0x1C);
}

}  // namespace
}  // namespace bbstime::testing
