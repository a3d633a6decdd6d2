/// The text-building stamping the program once did: a new text with every placeholder
/// replaced. The slot-filling write path must put exactly these bytes on disk.
#pragma once

#include <new>
#include <string_view>

#include "runtime/byte_string.h"
#include "runtime/errors.h"
#include "screens/templates.h"

namespace bbstime::testing {

/// Every non-overlapping occurrence of `search`, left to right, replaced; one counting
/// pass and one copying pass into a result of the final length. Raises 15 when the
/// result would be longer than maxTextLength.
inline ByteString replaceAll(const ByteString& text, const ByteString& search,
                             const ByteString& replacement) {
  const std::string_view source(text);
  const std::size_t searchLength = search.size();
  if (searchLength == 0 || source.size() < searchLength) return text;

  std::size_t occurrences = 0;
  for (std::size_t at = source.find(search); at != std::string_view::npos;
       at = source.find(search, at + searchLength)) {
    ++occurrences;
  }
  if (occurrences == 0) return text;

  // Never negative: the occurrences do not overlap, so they fit inside the text.
  const std::size_t length =
      source.size() - occurrences * searchLength + occurrences * replacement.size();
  requireTextLength(length);

  ByteString result;
  result.reserve(length);
  std::size_t copied = 0;
  for (std::size_t at = source.find(search); at != std::string_view::npos;
       at = source.find(search, at + searchLength)) {
    result.append(source, copied, at - copied);
    result.append(replacement);
    copied = at + searchLength;
  }
  result.append(source, copied);
  return result;
}

/// The stamped text of `loaded` (a template's content as read, before any stamping).
inline ByteString stampedText(const ByteString& loaded, const ByteString& timeText) {
  return replaceAll(loaded, placeholderText, timeText);
}

}  // namespace bbstime::testing
