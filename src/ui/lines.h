/// Text placed by column alone, for the screens drawn a line at a time.
#pragma once

#include <optional>

#include "runtime/byte_string.h"
#include "runtime/console/console.h"

namespace bbstime {

/// `text` from `column` of the cursor's row, then the cursor to the start of the next
/// row: each line lands on the row below the one before.
inline void printBelow(Console& console, int column, const ByteString& text) {
  console.moveCursor(std::nullopt, column);
  console.printText(text);
  console.endLine();
}

}  // namespace bbstime
