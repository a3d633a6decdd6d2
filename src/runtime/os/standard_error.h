/// Standard error as the place of the log line, looked at once: a terminal takes no
/// line (it shows the screen), anything else does, marked for the journal when
/// JOURNAL_STREAM names it by device and inode.
#pragma once

#include <sys/stat.h>

#include "runtime/diagnostics.h"
#include "runtime/os/fd_sink.h"

namespace bbstime {

/// Whether the open file whose status is `info` is the journal's stream, as
/// JOURNAL_STREAM names it by device and inode.
bool isJournalStream(const struct stat& info);

class StandardErrorLog {
 public:
  /// `evenOnTerminal`: for a run that draws no screen, which has nothing to keep clean.
  explicit StandardErrorLog(bool evenOnTerminal = false);
  StandardErrorLog(const StandardErrorLog&) = delete;
  StandardErrorLog& operator=(const StandardErrorLog&) = delete;

  Diagnostics& diagnostics() { return diagnostics_; }

 private:
  FdSink sink_;
  Diagnostics diagnostics_;
};

}  // namespace bbstime
