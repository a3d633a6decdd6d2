/// Stamping: every template written over its stamped copy with each "00:00 XX"
/// replaced by the time. Copies are written from byte 0 and never truncated. No text is
/// built: the time goes into the template's own slots and that buffer is written whole.
#pragma once

#include <cstddef>

#include "config/settings.h"
#include "runtime/byte_string.h"
#include "runtime/files/copy_writes.h"
#include "screens/templates.h"

namespace bbstime {

/// One StampedCopy for each template, at outputPrefix + its name.
StampedCopies stampedCopies(const Settings& settings, const TemplateSet& templates);

/// Writes every copy in order, each whole or not begun (CopyWrites), with one
/// positioned write of its template's buffer; the number of copies stamped. A failing
/// write leaves the copies before it stamped and those after untouched. A copy that is
/// a template's file raises 75, as does, when running as root, one that is a symbolic
/// link. `timeText` has the placeholder's length (8 bytes); any other raises 51, as do
/// `copies` that are not the set's.
std::size_t stampAll(const ByteString& timeText, TemplateSet& templates, StampedCopies& copies,
                     FileService& files);

}  // namespace bbstime
