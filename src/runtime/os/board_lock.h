/// One bbstime per board: an exclusive flock on the board folder (the working
/// directory), taken without waiting and held while the BoardLock lives. The lock is on
/// the folder itself, so two paths to one folder meet at one lock and no file is left
/// behind by a killed process.
#pragma once

#include <cstdint>
#include <string_view>

namespace bbstime {

class BoardLock {
 public:
  /// Tries the lock at once. Only another holder makes it fail: a folder that cannot
  /// be opened or locked at all (a file system without flock) leaves the run unlocked.
  BoardLock();
  ~BoardLock();
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

  /// True when another open of the folder holds the lock (another bbstime).
  bool heldElsewhere() const { return heldElsewhere_; }

 private:
  int fd_ = -1;
  bool heldElsewhere_ = false;
};

enum class BoardLockState { free, held, unknown };

/// Whether some process holds the board lock now, told by the kernel's list of locks
/// (/proc/locks) without taking it, so a start at the same moment is never refused
/// because of the look. `unknown` when the folder or the list cannot be read.
BoardLockState boardLockState();

/// Whether `locks`, text in the form of /proc/locks, holds an exclusive flock (not a
/// waiter) on the inode `inode` of the device `deviceMajor`:`deviceMinor`.
bool locksHoldBoardLock(std::string_view locks, std::uint64_t deviceMajor,
                        std::uint64_t deviceMinor, std::uint64_t inode);

}  // namespace bbstime
