/*
 * Decides once, at construction, whether log lines go to standard error; an early return leaves
 * diagnostics_ default-made, without the sink.
 */
#include "runtime/os/standard_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "runtime/service_status.h"

namespace bbstime {

bool isJournalStream(const struct stat& info) {
  const char* stream = std::getenv("JOURNAL_STREAM");
  return stream != nullptr && journalStreamNames(stream, static_cast<std::uint64_t>(info.st_dev),
                                                 static_cast<std::uint64_t>(info.st_ino));
}

StandardErrorLog::StandardErrorLog(bool evenOnTerminal) : sink_(standardErrorFd) {
  struct stat info {};
  // A closed standard error takes nothing.
  if (::fstat(STDERR_FILENO, &info) != 0) return;
  if (!evenOnTerminal && ::isatty(STDERR_FILENO) != 0) return;
  // The status from fstat is used again here, so the journal check compares the device and inode
  // of descriptor 2 itself.
  diagnostics_ = Diagnostics(sink_, isJournalStream(info));
}

}  // namespace bbstime
