/// Stamping: every template written over its stamped copy with each "00:00 XX"
/// replaced by the time. Copies are written from byte 0 and never truncated. No text is
/// built: the time goes into the template's own slots and that buffer is written whole.
#pragma once

#include "config/settings.h"
#include "runtime/byte_string.h"
#include "runtime/console/console.h"
#include "runtime/files/file_service.h"
#include "screens/templates.h"

namespace bbstime {

/// Draws the stamped-time line, sets lastStamped, then writes every copy in order, each
/// with one positioned write of its template's buffer. A failing write leaves the copies
/// before it stamped and those after untouched. A write known to fail is not begun: one
/// past the file-size limit (asked once per call) and, at a copy's first write of the run,
/// one whose blocks cannot be allocated raise 61 with nothing written.
/// `timeText` has the placeholder's length (8 bytes); any other raises 51.
void stampAll(const ByteString& timeText, const Settings& settings, TemplateSet& templates,
              ByteString& lastStamped, Console& console, FileService& files);
/// Row 18 from column 30: "Screen Time: " and the time, in colour 12.
void drawStampedTime(Console& console, const ByteString& timeText);
/// Puts `timeText` (8 bytes) into every slot of the template's content.
void fillSlots(Template& item, const ByteString& timeText);

}  // namespace bbstime
