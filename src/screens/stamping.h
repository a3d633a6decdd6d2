/// Stamping: every template written over its stamped copy with each "00:00 XX"
/// replaced by the time. Copies are written from byte 0 and never truncated. No text is
/// built: the time goes into the template's own slots and that buffer is written whole.
#pragma once

#include <cstddef>

#include "config/settings.h"
#include "runtime/byte_string.h"
#include "runtime/files/file_service.h"
#include "screens/templates.h"

namespace bbstime {

/// Writes every copy in order, each with one positioned write of its template's buffer;
/// the number of copies stamped. A failing write leaves the copies
/// before it stamped and those after untouched. A write known to fail is not begun: one
/// past the file-size limit (asked once per call) and, at a copy's first write of the run,
/// one whose blocks cannot be allocated raise 61 with nothing written.
/// `timeText` has the placeholder's length (8 bytes); any other raises 51.
std::size_t stampAll(const ByteString& timeText, const Settings& settings, TemplateSet& templates,
                     FileService& files);
/// Puts `timeText` (8 bytes) into every slot of the template's content.
void fillSlots(Template& item, const ByteString& timeText);

}  // namespace bbstime
