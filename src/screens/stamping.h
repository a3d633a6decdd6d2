/// Stamping: every template written over its stamped copy with each "00:00 XX"
/// replaced by the time. Copies are written from byte 0 and never truncated.
#pragma once

#include "config/settings.h"
#include "runtime/byte_string.h"
#include "runtime/console/console.h"
#include "runtime/files/file_service.h"
#include "screens/templates.h"

namespace bbstime {

inline const ByteString placeholderText = "00:00 XX";

/// Draws the stamped-time line, sets lastStamped, then writes every copy in order.
/// A failing write leaves the copies before it stamped and those after untouched.
void stampAll(const ByteString& timeText, const Settings& settings, const TemplateSet& templates,
              ByteString& lastStamped, Console& console, FileService& files);
/// Row 18 from column 30: "Screen Time: " and the time, in colour 12.
void drawStampedTime(Console& console, const ByteString& timeText);
ByteString stampTemplate(const Template& item, const ByteString& timeText);
/// Every non-overlapping occurrence of `search`, left to right, replaced; one counting
/// pass and one copying pass into a result of the final length. Raises 15 when the
/// result would be longer than maxTextLength.
ByteString replaceAll(const ByteString& text, const ByteString& search,
                      const ByteString& replacement,
                      SourceLocation where = SourceLocation::current());

}  // namespace bbstime
