/// A real signal is the only way to see a handler work, and the test process keeps its
/// own dispositions: `body` runs in a forked child that took the program's signals as
/// main does, and the test fails unless the child passes every check in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "runtime/os/process.h"

namespace bbstime::testing {

/// The child's failed checks on its standard error, which the parent's report shows.
inline void printFailures() {
  const ::testing::TestResult& result =
      *::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result.total_part_count(); ++i) {
    const ::testing::TestPartResult& part = result.GetTestPartResult(i);
    if (part.failed()) {
      std::fprintf(stderr, "%s:%d: %s\n", part.file_name(), part.line_number(), part.message());
    }
  }
}

inline void withSignalsTaken(const std::function<void()>& body) {
  EXPECT_EXIT(
      {
        takeSignals();
        body();
        printFailures();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace bbstime::testing
