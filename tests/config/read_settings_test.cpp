/*
 * Feeds TIME.INI texts to the settings reader in a scratch directory and compares the settings, or
 * the error code raised, with what each text should give; the name search is then tried on the
 * same kind of directory. ConfigDir supplies the files that listed names can match, and its read()
 * writes one text, reads it and hands back the settings. Each TIME.INI text in a table gets a
 * fresh ConfigDir, so no case sees the file of another. The failure cases call the reader
 * directly, because there it raises instead of returning.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/time_ini.h"
#include "runtime/files/name_lookup.h"
#include "support/open_files.h"
#include "support/raised.h"
#include "support/scratch_files.h"

namespace bbstime {
namespace {

using testing::raisedCode;
using testing::ScratchFiles;

// Seven items: a label before each of the three values (items 2, 4 and 6), then the heading of the
// list. Whatever a test appends starts at item 8, the first template name, so the line end that
// closes this text has to stay.
const ByteString head =
    "Output prefix\r\nC:\\BBS\\STAMPED\\\r\nTime format\r\nStandard\r\nInterval\r\nfive\r\n"
    "Template screens\r\n";
// The second name is in lower case while the directory holds NEWS.ANS, so it is accepted only if
// the lookup ignores case.
const ByteString workedNames = "WELCOME.SCR\r\nnews.ans\r\nGOODBYE.SCR\r\n";

/// A scratch directory holding plain files A.SCR, B.SCR, the worked example's three
/// templates, a directory SUB with one file, an EMPTY directory and a dot-file.
struct ConfigDir : ScratchFiles {
  ConfigDir() {
    for (const char* name :
         {"A.SCR", "B.SCR", "WELCOME.SCR", "NEWS.ANS", "GOODBYE.SCR", "SUB/INNER.TXT", ".HIDDEN"}) {
      dir.write(name, "x");
    }
    // DEEP gives EMPTY an entry that is not a plain file: a search that took any entry would find
    // it.
    std::filesystem::create_directories(dir / "EMPTY" / "DEEP");
  }
  // For texts the reader accepts. It also checks that file number 1 is closed again after the
  // read, so each test that goes through here covers that too.
  Settings read(const ByteString& ini) {
    dir.write("TIME.INI", ini);
    Settings settings = readSettings(files);
    EXPECT_FALSE(testing::isOpen(files, 1));
    return settings;
  }
};

TEST(ReadSettings, WorkedExample) {
  ConfigDir env;
  const Settings s = env.read(head + workedNames + "[END]\r\n");
  EXPECT_EQ(s.outputPrefix, "C:\\BBS\\STAMPED\\");
  EXPECT_EQ(s.timeFormat, "STANDARD");
  EXPECT_EQ(s.interval, "FIVE");
  EXPECT_EQ(s.templateNames, (std::vector<ByteString>{"WELCOME.SCR", "NEWS.ANS", "GOODBYE.SCR"}));
}

// The expected texts stand in the order of items 2, 4 and 6 of `ini`.
struct FieldCase {
  const char* label;
  ByteString ini;
  ByteString outputPrefix, timeFormat, interval;
};

TEST(ReadSettings, KeepsThePrefixAsReadAndUpperCasesTheWords) {
  // A comma ends an item as a line end does, and quotes keep the blank in front of "c:". In the
  // last row the prefix byte 0x84 stays, while 0x94 and 0x81 in the other two fields become 0x99
  // and 0x9A: upper-casing reaches beyond ASCII there.
  const std::vector<FieldCase> cases = {
      {"trailing blanks stay", "p\r\nc:\\bbs\\out\\\r\nt\r\nMILITARY \r\ni\r\nfive \r\nn\r\n[END]",
       "c:\\bbs\\out\\", "MILITARY ", "FIVE "},
      {"one line, quoted prefix", "p,\" c:\\a b\\\",t,military,i,\"One\",n,[end]", " c:\\a b\\",
       "MILITARY", "ONE"},
      {"code page letters", "p,\x84,t,\x94x,i,\x81,n,[END]", "\x84", "\x99X", "\x9a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ConfigDir env;
    const Settings s = env.read(c.ini);
    EXPECT_EQ(s.outputPrefix, c.outputPrefix);
    EXPECT_EQ(s.timeFormat, c.timeFormat);
    EXPECT_EQ(s.interval, c.interval);
    // [END] as item 8 gives an empty list, not an error.
    EXPECT_TRUE(s.templateNames.empty());
  }
}

// `names` is what must be kept, in list order, upper-cased and with repeats.
struct NamesCase {
  const char* label;
  ByteString list;  // everything after item 7
  std::vector<ByteString> names;
};

TEST(ReadSettings, AcceptsTheListedNamesThatExist) {
  // The directory only decides whether a name is kept; the text stored is the listed one, so
  // "*.ans" gives "*.ANS" and not NEWS.ANS. "SUB\" is kept because a plain file is in it, "EMPTY\"
  // is dropped. The literals with byte 26 are split because a hex escape takes in every hex digit
  // that follows, and the B of B.SCR is one.
  const std::vector<NamesCase> cases = {
      {"worked example without [END]", workedNames, {"WELCOME.SCR", "NEWS.ANS", "GOODBYE.SCR"}},
      {"[END] right after item 7", "[END]\r\nA.SCR\r\n\"unclosed", {}},
      {"[end] in lower case", "A.SCR\r\n[end]\r\nB.SCR", {"A.SCR"}},
      {"[End] in mixed case", "A.SCR\r\n[End]\r\nB.SCR", {"A.SCR"}},
      {"[END] with a blank is a name", "A.SCR\r\n[END] \r\nB.SCR", {"A.SCR", "B.SCR"}},
      {"ends with a missing name", "A.SCR\r\nNOPE.SCR\r\n", {"A.SCR"}},
      {"empty line inside and at the end", "A.SCR\r\n\r\nB.SCR\r\n\r\n", {"A.SCR", "B.SCR"}},
      {"26 right after a name",
       "A.SCR\x1a"
       "B.SCR",
       {"A.SCR"}},
      {"26 after a line end",
       "A.SCR\r\n\x1a"
       "B.SCR\r\n",
       {"A.SCR"}},
      {"directory and dot-file dropped", "SUB\r\n.HIDDEN\r\nEMPTY\\\r\nA.SCR", {"A.SCR"}},
      {"directory names stored as written", "sub\\\r\nSub/\r\n", {"SUB\\", "SUB/"}},
      {"wildcard stored as the pattern", "*.ans\r\nNO?.SCR\r\n", {"*.ANS"}},
      {"a path to a file", "sub\\inner.txt", {"SUB\\INNER.TXT"}},
      {"listed twice", "a.scr,A.SCR", {"A.SCR", "A.SCR"}},
      {"names on one line", "A.SCR,\"B.SCR\",[END]", {"A.SCR", "B.SCR"}},
      {"LF alone joins two names into a missing one", "A.SCR\nB.SCR\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ConfigDir env;
    EXPECT_EQ(env.read(head + c.list).templateNames, c.names);
  }
}

TEST(ReadSettings, StopsAtTheHundredthNameWithoutReadingOn) {
  ConfigDir env;
  ByteString list = "NOPE.SCR\r\n";  // dropped names do not count
  std::vector<ByteString> expected;
  // N001.SCR to N101.SCR all exist, so only the limit can keep the last one out.
  for (int i = 1; i <= 101; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%03d.SCR", i);
    env.dir.write(name, "x");
    list += ByteString(name) + "\r\n";
    if (i <= maxTemplateNames) expected.push_back(name);
  }
  // Reading on would accept the 101st name and then fail on the trailing blanks.
  EXPECT_EQ(env.read(head + list + "   ").templateNames, expected);
}

struct FailureCase {
  const char* label;
  ByteString ini;
  ErrorCode code;
};

TEST(ReadSettings, Failures) {
  // The text may end only after at least one item of the list: seven items fail with or without a
  // line end, while a list that ends after "A.SCR" and a line end is accepted. Blanks after the
  // last line end make the reader look for one more item, which is not there.
  const std::vector<FailureCase> cases = {
      {"too few items", "a,b,c", error::noItemLeft},
      {"exactly seven items", "1,2,3,4,5,6,7", error::noItemLeft},
      {"seven items and a line end", "1,2,3,4,5,6,7\r\n", error::noItemLeft},
      {"26 before item 7",
       "1,2,3\x1a"
       "4,5,6,7,A.SCR",
       error::noItemLeft},
      {"blanks after the last name", head + "A.SCR\r\n  ", error::noItemLeft},
      {"a name too long", head + ByteString(maxTextLength + 1, 'N'), error::textTooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ConfigDir env;
    env.dir.write("TIME.INI", c.ini);
    EXPECT_EQ(raisedCode([&] { readSettings(env.files); }), c.code);
  }
  // No TIME.INI is written in this directory.
  ConfigDir env;
  EXPECT_EQ(raisedCode([&] { readSettings(env.files); }), error::fileNotFound);
}

// `found` is the file's own name without its folder, and empty when nothing matches.
struct PatternCase {
  const char* label;
  ByteString pattern;
  ByteString found;
};

TEST(TemplateNameSearch, FindsPlainFilesOnly) {
  ConfigDir env;
  ::setenv("BBSTIME_DRIVE_Q", (env.dir / "SUB").c_str(), 1);
  ::unsetenv("BBSTIME_DRIVE_Z");
  // A directory name of 253 bytes, so that the first 256 bytes of the pattern end in "AB".
  const ByteString longDir(253, 'D');
  // 253 + 1 + 2 = 256 bytes. The pattern ending in "ABZ" has 257, so cutting it to 256 would
  // wrongly find AB.
  env.dir.write(longDir + "/AB", "x");
  const std::vector<PatternCase> cases = {
      {"a file", "A.SCR", "A.SCR"},
      {"own name of a path", "SUB\\INNER.TXT", "INNER.TXT"},
      {"backslash at the end", "SUB\\", "INNER.TXT"},
      {"slash at the end", "SUB/", "INNER.TXT"},
      {"drive alone", "Q:", "INNER.TXT"},
      {"drive root", "Q:\\", "INNER.TXT"},
      {"unmapped drive", "Z:", ""},
      {"directory with no plain file", "EMPTY\\", ""},
      {"a directory", "SUB", ""},
      {"a dot-file", ".HIDDEN", ""},
      {"dot entries", ".", ""},
      {"missing directory", "NOWHERE\\A.SCR", ""},
      {"blanks are part of the pattern", "A.SCR ", ""},
      {"empty", "", ""},
      {"wildcard", "*.ANS", "NEWS.ANS"},
      {"used whole, not cut to 256 bytes", longDir + "/ABZ", ""},
      {"the long path itself", longDir + "/AB", "AB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(env.files.names().findFirstPlainFile(c.pattern), c.found);
  }
  ::unsetenv("BBSTIME_DRIVE_Q");
}

TEST(ReadSettings, KeepsTheFirstSkippedNamesAndCountsTheRest) {
  ConfigDir env;
  // A flood of empty items, a name that is no file among them, and one that is.
  const Settings s =
      env.read(head + ByteString(5, ',') + "NOPE.SCR," + ByteString(1000, ',') + "A.SCR,[END]\r\n");
  // Each comma with nothing before it is an empty item: 5 of them, then NOPE.SCR, then 1000 more
  // make 1006 skipped names ahead of A.SCR.
  EXPECT_EQ(s.templateNames, (std::vector<ByteString>{"A.SCR"}));
  ASSERT_EQ(s.skippedNames.size(), maxSkippedNamesKept);
  EXPECT_EQ(s.skippedNames[0].name, "");
  EXPECT_EQ(s.skippedNames[0].place, 1);
  EXPECT_EQ(s.skippedNames[5].name, "NOPE.SCR");
  EXPECT_EQ(s.skippedNames[5].place, 6);
  EXPECT_EQ(s.skippedNames.back().place, 20);
  // Places count from 1 after item 7, so the last one kept is number 20 and the other 986 are only
  // counted.
  EXPECT_EQ(s.moreSkipped, 1006 - 20);
}

}  // namespace
}  // namespace bbstime
