/// bbstime --check: the start-up of a real run, done on a file system that changes
/// nothing, told as plain lines: one per template, warnings of what a run allows but a
/// sysop rarely means, and a verdict of what a start would do. The exit status is the
/// one that start would have reached before its clock loop.
#pragma once

#include <ostream>

#include "runtime/files/drive_map.h"
#include "runtime/files/file_system.h"

namespace bbstime {

class Diagnostics;

/// On `fileSystem`, which it only reads; lines to `out`, the log line of an error or a
/// mismatch to `log` (when given). 0: a start would run the clock loop; 1: it would
/// show the problem screen; otherwise the ErrorCode it would end with.
int runCheck(FileSystem& fileSystem, const DriveMap& drives, std::ostream& out,
             Diagnostics* log = nullptr);
/// On the real file system and standard output.
int runCheck();

}  // namespace bbstime
