/// What the benchmarks share: the screens they stamp, their names, writing them to disk,
/// the order of three sides in turns, and the median of a series of timings. Plain C++ only, so any
/// benchmark can include it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bbstime::bench {

/// A screen of `bytes` letters with `placeholders` copies of `placeholder` spread evenly
/// through it; `index` shifts the letters, so no two screens are alike.
inline std::string screenContent(int index, int bytes, int placeholders,
                                 std::string_view placeholder) {
  std::string content(bytes, ' ');
  for (int i = 0; i < bytes; ++i) content[i] = static_cast<char>('a' + (i + index) % 26);
  const int spacing = bytes / placeholders;
  for (int p = 0; p < placeholders; ++p) {
    content.replace(p * spacing + 37, placeholder.size(), placeholder);
  }
  return content;
}

/// "T000.SCR", "T001.SCR", ...
inline std::string screenName(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "T%03d.SCR", index);
  return name;
}

inline void writeFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

/// Which of three sides runs at `position` (0-2) of turn `turn`: the six orders in a
/// cycle, so that over it each side runs after each other as often and never after itself.
inline int sideOfTurn(int turn, int position) {
  static constexpr int orders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1},
                                       {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
  return orders[turn % 6][position];
}

/// The median of `values`; 0 for none.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace bbstime::bench
