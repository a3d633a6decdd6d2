/// Settings: what TIME.INI says, as the rest of the program uses it. Plain data, read
/// once at start-up (config/time_ini.h) and never changed after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/byte_string.h"

namespace bbstime {

inline constexpr int maxTemplateNames = 100;
/// The skipped names kept for their warnings; the rest are counted, so that a flood of
/// empty items costs no memory and no more than one line more.
inline constexpr std::size_t maxSkippedNamesKept = 20;

/// A name TIME.INI lists that named no plain file, so the start went on without it.
struct SkippedName {
  ByteString name;         // upper-cased, as looked up
  std::int64_t place = 0;  // 1 for the first name after item 7
};

struct Settings {
  ByteString outputPrefix;                // item 2, exactly as read
  ByteString timeFormat;                  // item 4, upper-cased
  ByteString interval;                    // item 6, upper-cased
  std::vector<ByteString> templateNames;  // upper-cased, existing plain files, at most 100
  std::vector<SkippedName> skippedNames;  // the first ones, in the order TIME.INI lists them
  std::int64_t moreSkipped = 0;           // how many were skipped past those
};

}  // namespace bbstime
