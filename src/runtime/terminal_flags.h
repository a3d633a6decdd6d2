/// TerminalFlags: what a signal handler tells the terminal view between flushes. Each
/// flag is a lock-free atomic, which a handler may set safely.
#pragma once

#include <atomic>

namespace bbstime {

struct TerminalFlags {
  static_assert(std::atomic<int>::is_always_lock_free);
  /// Set on SIGWINCH; the next flush clears it and redraws every cell.
  std::atomic<int> resized = 0;
  /// Kept by the view: 1 while the alternate screen is shown (a crash handler leaves it).
  std::atomic<int> alternateScreen = 0;
};

}  // namespace bbstime
