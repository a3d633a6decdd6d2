/// Settings: what TIME.INI says, as the rest of the program uses it. Plain data, read
/// once at start-up (config/time_ini.h) and never changed after.
#pragma once

#include <vector>

#include "runtime/byte_string.h"

namespace bbstime {

inline constexpr int maxTemplateNames = 100;

struct Settings {
  ByteString outputPrefix;                // item 2, exactly as read
  ByteString timeFormat;                  // item 4, upper-cased
  ByteString interval;                    // item 6, upper-cased
  std::vector<ByteString> templateNames;  // upper-cased, existing plain files, at most 100
};

}  // namespace bbstime
