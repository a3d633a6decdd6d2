#include "runtime/errors.h"

#include <gtest/gtest.h>

namespace bbstime {
namespace {

TEST(ErrorText, TextsKeepTheirBlank) {
  EXPECT_EQ(errorReportText(7, 0), "Error 7");
  EXPECT_EQ(errorReportText(53, 120), "Error 53 at pgm-ctr: 120");
  EXPECT_EQ(errorReportText(-4, 0), "Error-4");
}

TEST(ErrorText, RaiseCarriesCodeAndCallerLine) {
  // The raise stands two lines below this one; a line added between them must raise the offset as
  // well.
  const auto line = SourceLocation::current().line() + 2;
  try {
    raiseError(error::diskFull);
  } catch (const RaisedError& e) {
    EXPECT_EQ(e.code(), error::diskFull);
    EXPECT_EQ(e.location(), line);
    return;
  }
  FAIL();
}

TEST(ErrorText, DiagnosticTellsTheFileAndWhatWentWrong) {
  const RaisedError onFile(53, 137, ErrorContext{"TIME.INI", "no such file"});
  EXPECT_EQ(errorDiagnosticText(onFile), "Error 53 at pgm-ctr: 137: TIME.INI: no such file");
  // A raise that named nothing falls back on the code's meaning.
  EXPECT_EQ(errorDiagnosticText(RaisedError(15, 40)), "Error 15 at pgm-ctr: 40: text too long");
  EXPECT_EQ(errorProblemText(RaisedError(76, 9, ErrorContext{"OUT\\A.SCR", ""})),
            "OUT\\A.SCR: path not found");
}

}  // namespace
}  // namespace bbstime
