/*
 * Exercises the template steps against files in the fixture's directory: loading a configured
 * list, comparing each template's length with that of its stamped copy, and probing LOGIN.SCR.
 * Loading comes first, because the check works from the set it returns and from the lengths found
 * then. Opening a missing file creates it empty, so many cases assert which files exist afterwards
 * as well as what was returned. The fixture's log of file calls shows the order of the work, and
 * failures are checked by their error code.
 */
#include "screens/templates.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "screen_files.h"
#include "support/case_name.h"
#include "support/open_files.h"

namespace bbstime::testing {
namespace {

using TemplatesTest = ScreenFilesTest;

// The prefix has to bring its own separator: "C:\\OUT" with A.SCR gives C:\OUTA.SCR, a file beside
// OUT and not inside it.
TEST(StampedPath, JoinsPrefixAndNameWithNothingBetween) {
  const Template item{"LOGIN.ANS", ""};
  EXPECT_EQ(stampedPath("C:\\BBS\\TIMED\\", item), "C:\\BBS\\TIMED\\LOGIN.ANS");
  EXPECT_EQ(stampedPath("C:\\OUT", Template{"A.SCR", ""}), "C:\\OUTA.SCR");
  EXPECT_EQ(stampedPath("", item), "LOGIN.ANS");
  EXPECT_EQ(stampedPath("out/", Template{"sub/x.scr", ""}), "out/sub/x.scr");
}

TEST_F(TemplatesTest, LoadsEveryListedTemplateInOrder) {
  dir.write("B.SCR", "second 00:00 XX");
  // The explicit length of 7 keeps the zero byte and the 0xff after it; built from the bare
  // literal, the string would end after "first".
  dir.write("A.SCR", ByteString("first\0\xff", 7));
  dir.write("C.SCR", "");
  const TemplateSet set = loadTemplates(files, settingsFor("OUT/", {"B.SCR", "A.SCR", "C.SCR"}));
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(set[0].name, "B.SCR");
  EXPECT_EQ(set[0].content, "second 00:00 XX");
  EXPECT_EQ(set[1].name, "A.SCR");
  EXPECT_EQ(set[1].content, ByteString("first\0\xff", 7));
  EXPECT_EQ(set[2].content, "");
  EXPECT_FALSE(testing::isOpen(files, primaryNumber));
}

// The cut applies to the content held in memory only; the file on disk keeps all 40000 bytes.
TEST_F(TemplatesTest, LoadsOnlyTheFirst32000BytesOfALongTemplate) {
  const ByteString whole = filler(40000);
  dir.write("BIG.SCR", whole);
  const TemplateSet set = loadTemplates(files, settingsFor("", {"BIG.SCR"}));
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].content, whole.substr(0, maxTemplateBytes));
  EXPECT_EQ(dir.read("BIG.SCR"), whole);
}

// A listed name with no file is no error at load time, as the open creates it and the read then
// finds nothing.
TEST_F(TemplatesTest, VanishedTemplateIsCreatedEmptyAndLoadsEmpty) {
  const TemplateSet set = loadTemplates(files, settingsFor("", {"GONE.SCR"}));
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].content, "");
  EXPECT_TRUE(dir.exists("GONE.SCR"));
}

TEST_F(TemplatesTest, TemplateInMissingDirectoryRaises76) {
  EXPECT_EQ(raisedCode([&] { loadTemplates(files, settingsFor("", {"NODIR/A.SCR"})); }),
            error::pathNotFound);
}

TEST_F(TemplatesTest, CountZeroLoadsNothingAndPasses) {
  const Settings settings = settingsFor("OUT/", {});
  TemplateSet set = loadTemplates(files, settings);
  EXPECT_TRUE(set.empty());
  EXPECT_FALSE(checkSizes(files, settings, set));
  // Even the OUT directory must not appear, since with no templates there is no copy to open.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// One pair of file lengths, with differ telling whether checkSizes must report a mismatch for it.
struct LengthCase {
  const char* label;
  std::size_t templateLength;
  std::size_t copyLength;
  bool differ;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LengthCase; without it a failing case would be printed as raw bytes.
void PrintTo(const LengthCase& c, std::ostream* out) {
  *out << c.label;
}

class CheckSizesLengths : public ScreenFilesTest,
                          public ::testing::WithParamInterface<LengthCase> {};

TEST_P(CheckSizesLengths, ComparesWholeFileLengths) {
  const LengthCase& c = GetParam();
  dir.write("A.SCR", filler(c.templateLength));
  dir.write("OUT/A.SCR", filler(c.copyLength, 'A'));
  const Settings settings = settingsFor("OUT/", {"A.SCR"});
  TemplateSet set = loadTemplates(files, settings);
  EXPECT_EQ(checkSizes(files, settings, set).has_value(), c.differ) << c.label;
  // The check opens the copy but must leave its bytes alone, whether or not the lengths agree.
  EXPECT_EQ(dir.read("OUT/A.SCR"), filler(c.copyLength, 'A')) << c.label;
  EXPECT_FALSE(testing::isOpen(files, primaryNumber));
  EXPECT_FALSE(testing::isOpen(files, 2));
}

// The last two cases separate file length from loaded length. Only 32000 bytes of the 40000-byte
// template are held in memory, so comparing the loaded content would accept the 32000-byte copy
// and refuse the full one.
INSTANTIATE_TEST_SUITE_P(
    Lengths, CheckSizesLengths,
    ::testing::Values(LengthCase{"same", 500, 500, false},
                      LengthCase{"copy longer", 500, 501, true},
                      LengthCase{"copy shorter", 500, 499, true},
                      LengthCase{"both empty", 0, 0, false},
                      LengthCase{"long template, full copy", 40000, 40000, false},
                      LengthCase{"long template, copy of loaded length", 40000, 32000, true}),
    PrintedName());

TEST_F(TemplatesTest, CheckStopsAtTheFirstMismatch) {
  dir.write("A.SCR", "aaaa");
  dir.write("OUT/A.SCR", "AAAA");
  dir.write("B.SCR", "bbbb");
  dir.write("OUT/B.SCR", "BBB");
  dir.write("C.SCR", "cccc");
  const Settings settings = settingsFor("OUT/", {"A.SCR", "B.SCR", "C.SCR"});
  TemplateSet set = loadTemplates(files, settings);
  EXPECT_TRUE(checkSizes(files, settings, set));
  // Opening C's copy would have created it, so its absence shows that the check ended at B, where
  // 4 bytes meet 3.
  EXPECT_FALSE(dir.exists("OUT/C.SCR"));
}

TEST_F(TemplatesTest, EachStepOpensUsesAndClosesItsFilesInOrder) {
  dir.write("A.SCR", "aaaa");
  dir.write("OUT/A.SCR", "AAAA");
  dir.write("B.SCR", "bb");
  dir.write("OUT/B.SCR", "BB");
  const Settings settings = settingsFor("OUT/", {"A.SCR", "B.SCR"});
  TemplateSet set = loadTemplates(files, settings);
  EXPECT_EQ(fileSystem.log,
            (std::vector<std::string>{"open A.SCR", "length A.SCR", "read A.SCR", "close A.SCR",
                                      "open B.SCR", "length B.SCR", "read B.SCR", "close B.SCR"}));
  fileSystem.log.clear();
  // Each copy is opened once; each template's length is the one its load found.
  EXPECT_FALSE(checkSizes(files, settings, set));
  EXPECT_EQ(fileSystem.log,
            (std::vector<std::string>{"open OUT/A.SCR", "length OUT/A.SCR", "close OUT/A.SCR",
                                      "open OUT/B.SCR", "length OUT/B.SCR", "close OUT/B.SCR"}));
  fileSystem.log.clear();
  // LOGIN.SCR's kind is asked too: only a plain file is taken.
  probeLoginFile(files);
  EXPECT_EQ(fileSystem.log, (std::vector<std::string>{"open LOGIN.SCR", "length LOGIN.SCR",
                                                      "read LOGIN.SCR", "close LOGIN.SCR"}));
}

// A missing copy is created with length 0, which equals an empty template, so E1 and E2 pass and
// the check moves on. FULL.SCR has 10 bytes against 0, which is the first mismatch and ends it
// before LATER.SCR.
TEST_F(TemplatesTest, WithNoCopiesCreatesThemUpToTheFirstNonEmptyTemplate) {
  dir.write("E1.SCR", "");
  dir.write("E2.SCR", "");
  dir.write("FULL.SCR", "x 00:00 XX");
  dir.write("LATER.SCR", "");
  // The check creates files but not directories, so without this the first open would raise
  // pathNotFound.
  std::filesystem::create_directory(dir / "OUT");
  const Settings settings = settingsFor("OUT/", {"E1.SCR", "E2.SCR", "FULL.SCR", "LATER.SCR"});
  TemplateSet set = loadTemplates(files, settings);
  // Loading has already logged calls for LATER.SCR, which would fail the search below.
  fileSystem.log.clear();
  EXPECT_TRUE(checkSizes(files, settings, set));
  for (const char* created : {"OUT/E1.SCR", "OUT/E2.SCR", "OUT/FULL.SCR"}) {
    ASSERT_TRUE(dir.exists(created)) << created;
    EXPECT_EQ(std::filesystem::file_size(dir / created), 0u) << created;
  }
  EXPECT_FALSE(dir.exists("OUT/LATER.SCR"));
  for (const std::string& call : fileSystem.log) {
    EXPECT_EQ(call.find("LATER"), std::string::npos) << call;
  }
  EXPECT_EQ(dir.read("FULL.SCR"), "x 00:00 XX");
}

TEST_F(TemplatesTest, CopyThatIsATemplatesFileRaises75InItsTurnWithNothingWritten) {
  // Each case: the copies' prefix, and what is linked where before the check.
  struct Case {
    const char* prefix;
    const char* link;  // made a hard link to A.SCR; none when empty
  };
  // The empty prefix makes each template its own copy; a link makes one another's.
  for (const Case c : {Case{"", ""}, Case{"OUT/", "OUT/A.SCR"}, Case{"OUT/", "OUT/B.SCR"}}) {
    SCOPED_TRACE(std::string(c.prefix) + " " + c.link);
    dir.write("A.SCR", "a 00:00 XX");
    dir.write("B.SCR", "a 00:00 XX");
    // Clears the copies and links of the previous round, as create_hard_link fails when its target
    // already exists. Removing a link leaves A.SCR itself in place.
    std::filesystem::remove_all(dir / "OUT");
    std::filesystem::create_directory(dir / "OUT");
    // A's own copy, of the right length, so that the check comes to B's in its turn.
    if (std::string(c.link) == "OUT/B.SCR") dir.write("OUT/A.SCR", "a 01:00 AM");
    if (*c.link != 0) std::filesystem::create_hard_link(dir / "A.SCR", dir / c.link);
    const Settings settings = settingsFor(c.prefix, {"A.SCR", "B.SCR"});
    TemplateSet set = loadTemplates(files, settings);
    // Both templates and the copies are 10 bytes long, so the lengths agree in every round and
    // only the identity of the files can raise the error. In the third round A passes and B's copy
    // is found to be A.SCR, which is why the message names A each time.
    const auto raised = raisedError([&] { checkSizes(files, settings, set); });
    EXPECT_EQ(raised.code(), error::accessRefused);
    EXPECT_NE(errorProblemText(raised).find("is the same file as the template A.SCR"),
              std::string::npos)
        << errorProblemText(raised);
    EXPECT_EQ(dir.read("A.SCR"), "a 00:00 XX");
    EXPECT_EQ(dir.read("B.SCR"), "a 00:00 XX");
    // A raised error may leave file numbers in use, and the next round loads through the same
    // files object.
    files.closeAllFiles();
  }
}

TEST_F(TemplatesTest, LengthsAreComparedWhole) {
  // A sparse template of 4 GiB and 32000 bytes is not the length of a 32000-byte copy.
  const std::int64_t huge = (std::int64_t{1} << 32) + 32000;
  dir.write("A.SCR", "a 00:00 XX");
  std::filesystem::resize_file(dir / "A.SCR", static_cast<std::uintmax_t>(huge));
  dir.write("OUT/A.SCR", filler(32000));
  const Settings settings = settingsFor("OUT/", {"A.SCR"});
  TemplateSet set = loadTemplates(files, settings);
  const std::optional<SizeMismatch> found = checkSizes(files, settings, set);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->templateLength, huge);
  EXPECT_EQ(found->copyLength, 32000);
  EXPECT_EQ(mismatchText(*found), "A.SCR is 4294999296 bytes but its copy OUT/A.SCR is 32000");
}

TEST_F(TemplatesTest, CopyInMissingDirectoryRaises76) {
  dir.write("A.SCR", "a");
  const Settings settings = settingsFor("NODIR/", {"A.SCR"});
  // Loading succeeds here because it does not touch the copies' prefix; the bad directory matters
  // only once the check opens a copy.
  TemplateSet set = loadTemplates(files, settings);
  EXPECT_EQ(raisedCode([&] { checkSizes(files, settings, set); }), error::pathNotFound);
}

TEST_F(TemplatesTest, WildcardInPrefixRaises64) {
  dir.write("A.SCR", "a");
  const Settings settings = settingsFor("OUT*/", {"A.SCR"});
  TemplateSet set = loadTemplates(files, settings);
  EXPECT_EQ(raisedCode([&] { checkSizes(files, settings, set); }), error::badFileName);
}

TEST_F(TemplatesTest, ProbeCreatesAnEmptyLoginFile) {
  probeLoginFile(files);
  ASSERT_TRUE(dir.exists("LOGIN.SCR"));
  EXPECT_EQ(std::filesystem::file_size(dir / "LOGIN.SCR"), 0u);
  EXPECT_FALSE(testing::isOpen(files, primaryNumber));
}

TEST_F(TemplatesTest, ProbeLeavesAnExistingLoginFileByteForByte) {
  // Builds 150 * 256 = 38400 bytes holding each byte value, so the file is longer than the load
  // limit and contains zero bytes and control characters that a text-mode rewrite could alter.
  ByteString every;
  for (int round = 0; round < 150; ++round) {
    for (int value = 0; value < 256; ++value) every += static_cast<char>(value);
  }
  dir.write("LOGIN.SCR", every);
  probeLoginFile(files);
  EXPECT_EQ(dir.read("LOGIN.SCR"), every);
}

// The probe asks for LOGIN.SCR, so the name must be matched without regard to case before a new
// file is created.
TEST_F(TemplatesTest, ProbeFindsALowerCaseLoginFileInsteadOfMakingAnother) {
  dir.write("login.scr", "kept");
  probeLoginFile(files);
  EXPECT_EQ(dir.read("login.scr"), "kept");
  EXPECT_FALSE(dir.exists("LOGIN.SCR"));
}

}  // namespace
}  // namespace bbstime::testing
