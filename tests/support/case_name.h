/// Names for the cases of INSTANTIATE_TEST_SUITE_P made from how a case prints, so the
/// name ctest lists is the one gtest runs, readable and the same in every build.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace bbstime::testing {

/// `label` in one word: its letters and digits, each run of them capitalised
/// ("copy 1, errno 28" -> "Copy1Errno28").
inline std::string caseName(std::string_view label) {
  std::string name;
  bool wordStart = true;
  for (const char c : label) {
    const bool letterOrDigit = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (letterOrDigit) {
      name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    }
    wordStart = !letterOrDigit;
  }
  return name;
}

/// The name generator: the case as its PrintTo prints it, in one word.
struct PrintedName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return caseName(::testing::PrintToString(info.param));
  }
};

}  // namespace bbstime::testing
