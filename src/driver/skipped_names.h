/// The warnings of a start for the names TIME.INI lists that match no plain file: each
/// kept one with its place and why it matched none ("skipped: GOODBY.SCR (name 4): no
/// such file"), then one line for those only counted ("and 12 more names skipped"),
/// which --check prints and a start or a reload writes to its log.
#pragma once

#include <vector>

#include "config/settings.h"
#include "runtime/byte_string.h"
#include "runtime/diagnostics.h"
#include "runtime/files/file_service.h"

namespace bbstime {

/// The warnings of `settings`' skipped names, the reasons as `names` finds them now: at
/// most maxSkippedNamesKept + 1 lines.
std::vector<ByteString> skippedWarnings(NameLookup& names, const Settings& settings);
/// Each of them as a warning line of `log`.
void warnOfSkippedNames(Diagnostics& log, FileService& files, const Settings& settings);

}  // namespace bbstime
