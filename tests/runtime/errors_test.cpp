#include "runtime/errors.h"

#include <gtest/gtest.h>

namespace bbstime {
namespace {

TEST(ErrorReport, TextsKeepTheirBlank) {
  EXPECT_EQ(errorReportText(7, 0), "Error 7");
  EXPECT_EQ(errorReportText(53, 120), "Error 53 at pgm-ctr: 120");
  EXPECT_EQ(reportNumberText(-4), "-4");
}

TEST(ErrorReport, RaiseCarriesCodeAndCallerLine) {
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

}  // namespace
}  // namespace bbstime
