/// bbstime --check: the start-up of a real run, done on a file system that changes
/// nothing, told as plain lines: one per template, warnings of what a run allows but a
/// sysop rarely means, and a verdict of what a start would do. The exit status is the
/// one that start would have reached before its clock loop, or 57 when the report
/// cannot be written.
#pragma once

#include "runtime/byte_string.h"
#include "runtime/diagnostics.h"
#include "runtime/files/file_system.h"
#include "runtime/files/process_facts.h"
#include "runtime/signal_requests.h"

namespace bbstime {

/// On `fileSystem`, which it only reads; lines appended to `report`, the log line of an
/// error or a mismatch to `log` as it is found. 0: a start would run the
/// clock loop; 1: it would show the problem screen; otherwise the ErrorCode it would
/// end with. A stop asked of `signals` (looked at between items and templates) ends the
/// check with no verdict and 128 plus the signal's number, as an interrupted tool ends.
int runCheck(FileSystem& fileSystem, const ProcessFacts& process, ByteString& report,
             Diagnostics log = {}, const SignalRequests& signals = {});

}  // namespace bbstime
