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
/// past the file-size limit (asked once per call), one whose blocks cannot be allocated
/// (asked whenever the copy is another file than the one reserved last, or holds fewer
/// blocks than its length) and, where the file system copies on write, one with less
/// free space than the copy's length raise 61 with nothing written. A copy that is a
/// template's file raises 75, as does, when running as root, one that is a symbolic link.
/// `timeText` has the placeholder's length (8 bytes); any other raises 51.
std::size_t stampAll(const ByteString& timeText, const Settings& settings, TemplateSet& templates,
                     FileService& files);
/// Puts `timeText` (8 bytes) into every slot of the template's content.
void fillSlots(Template& item, const ByteString& timeText);

}  // namespace bbstime
