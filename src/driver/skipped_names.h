/// The warnings of a start for the names TIME.INI lists that match no plain file: each
/// with its place and why it matched none ("skipped: GOODBY.SCR (name 4): no such
/// file"), which --check prints and a start or a reload writes to its log.
#pragma once

#include "config/settings.h"
#include "runtime/byte_string.h"
#include "runtime/diagnostics.h"
#include "runtime/files/file_service.h"

namespace bbstime {

/// Why `skipped` matched no plain file, found as the name search would look for it.
ByteString skippedReason(FileService& files, const SkippedName& skipped);
/// "skipped: NAME (name N): reason".
ByteString skippedWarning(FileService& files, const SkippedName& skipped);
/// Every skipped name of `settings` as a warning line of `log`.
void warnOfSkippedNames(Diagnostics& log, FileService& files, const Settings& settings);

}  // namespace bbstime
