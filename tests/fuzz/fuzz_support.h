/// What the fuzz targets share: a check that stops the run with its place when an
/// invariant breaks (libFuzzer then keeps the input), and a plain reference for DOS
/// name patterns.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

namespace bbstime::fuzz {

inline char upperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

/// A DOS name pattern against a whole name, ASCII case ignored: "*" any run of bytes,
/// "?" exactly one, "*.*" every name. Table-driven, so long patterns cost no recursion.
inline bool dosPatternFits(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  // fits[j]: the pattern so far fits the first j bytes of the name.
  std::vector<char> fits(name.size() + 1, 0);
  fits[0] = 1;
  for (char p : pattern) {
    std::vector<char> next(name.size() + 1, 0);
    if (p == '*') {
      char any = 0;
      for (std::size_t j = 0; j <= name.size(); ++j)
        next[j] = any = static_cast<char>(any | fits[j]);
    } else {
      for (std::size_t j = 1; j <= name.size(); ++j) {
        next[j] = static_cast<char>(fits[j - 1] &&
                                    (p == '?' || upperAscii(p) == upperAscii(name[j - 1])));
      }
    }
    fits.swap(next);
  }
  return fits[name.size()] != 0;
}

}  // namespace bbstime::fuzz
