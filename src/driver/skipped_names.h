/// The warnings of a start for the names TIME.INI lists that match no plain file: each
/// with its place and why it matched none ("skipped: GOODBY.SCR (name 4): no such
/// file"), which --check prints and a start or a reload writes to its log.
#pragma once

#include "config/settings.h"
#include "runtime/byte_string.h"
#include "runtime/diagnostics.h"
#include "runtime/files/file_service.h"

namespace bbstime {

/// "skipped: NAME (name N): reason", the reason as `names` finds it now.
ByteString skippedWarning(NameLookup& names, const SkippedName& skipped);
/// Every skipped name of `settings` as a warning line of `log`.
void warnOfSkippedNames(Diagnostics& log, FileService& files, const Settings& settings);

}  // namespace bbstime
