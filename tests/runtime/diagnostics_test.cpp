#include "runtime/diagnostics.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fakes.h"

namespace bbstime {
namespace {

using Collected = testing::CollectedOutput;

TEST(Diagnostics, OneMarkedLinePerReport) {
  Collected out;
  Diagnostics log(out, false);
  log.write("Error 53 at pgm-ctr: 137: TIME.INI: no such file");
  EXPECT_EQ(out.text, "bbstime: Error 53 at pgm-ctr: 137: TIME.INI: no such file\n");
  Collected journal;
  Diagnostics(journal, true).write("A.SCR is 3 bytes but its copy B is 2: nothing stamped");
  EXPECT_EQ(journal.text, "<3>bbstime: A.SCR is 3 bytes but its copy B is 2: nothing stamped\n");
  // A name from TIME.INI cannot break the line or send a control to a terminal, not even
  // an 8-bit one (0x9B is CSI where a terminal takes those).
  Collected shownSafely;
  Diagnostics safely(shownSafely, false);
  safely.write(
      "A\r\nB\x1b[2J\x7f\xe9\x9b"
      "12;30H");
  EXPECT_EQ(shownSafely.text, "bbstime: A\\x0D\\x0AB\\x1B[2J\\x7F\\xE9\\x9B12;30H\n");
  EXPECT_FALSE(Diagnostics().writes());
  Diagnostics().write("nowhere");
}

TEST(Diagnostics, WarningsAndInfoCarryTheirPriorityAndInfoGoesToTheJournalAlone) {
  Collected file;
  Diagnostics toFile(file, false);
  toFile.warn("skipped: GOODBY.SCR (name 4): no such file");
  toFile.note("stamped 100 copies at 14:35");
  EXPECT_EQ(file.text, "bbstime: skipped: GOODBY.SCR (name 4): no such file\n");
  Collected journal;
  Diagnostics toJournal(journal, true);
  toJournal.warn("skipped: GOODBY.SCR (name 4): no such file");
  toJournal.note("stamped 100 copies at 14:35");
  EXPECT_EQ(journal.text,
            "<4>bbstime: skipped: GOODBY.SCR (name 4): no such file\n"
            "<6>bbstime: stamped 100 copies at 14:35\n");
  EXPECT_EQ(journalMark(LogPriority::debug), "<7>");
}

}  // namespace
}  // namespace bbstime
