/*
 * Checks who holds the lock on a board's folder, and that asking does not take it. A BoardLock
 * tries for the lock of the current folder when constructed and gives it up when destroyed, so the
 * tests steer it by object lifetime and by changing folder. The second test passes lines in the
 * form of Linux's /proc/locks to locksHoldBoardLock.
 */
#include "runtime/os/board_lock.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/temp_dir.h"

namespace bbstime {
namespace {

using testing::ScopedChdir;
using testing::TempDir;

TEST(BoardLock, OneHolderAtATimeAndTheLookTakesNothing) {
  TempDir board;
  ScopedChdir inside(board.path());
  EXPECT_EQ(boardLockState(), BoardLockState::free);
  std::optional<BoardLock> first;
  first.emplace();
  EXPECT_FALSE(first->heldElsewhere());
  EXPECT_EQ(boardLockState(), BoardLockState::held);
  EXPECT_EQ(boardLockState(), BoardLockState::held);
  {
    const BoardLock second;
    EXPECT_TRUE(second.heldElsewhere());
  }
  // The second object never held the lock, so its destruction must not release the first one's.
  EXPECT_EQ(boardLockState(), BoardLockState::held);
  {
    TempDir otherBoard;
    ScopedChdir there(otherBoard.path());
    EXPECT_EQ(boardLockState(), BoardLockState::free);
    EXPECT_FALSE(BoardLock().heldElsewhere());
  }
  first.reset();
  EXPECT_EQ(boardLockState(), BoardLockState::free);
  EXPECT_FALSE(BoardLock().heldElsewhere());
}

TEST(BoardLock, OnlyAnExclusiveFlockOnTheFolderCounts) {
  struct Case {
    const char* locks;
    bool held;
  };
  const Case cases[] = {
      {"1: FLOCK  ADVISORY  WRITE 27058 fe:00:10959285 0 EOF\n", true},
      {"1: POSIX  ADVISORY  WRITE 88 08:01:99 0 EOF\n"
       "2: FLOCK  ADVISORY  WRITE 27058 fe:00:10959285 0 EOF",
       true},
      {"1: FLOCK  ADVISORY  WRITE 27058 103:0a:10959285 0 EOF\n", false},
      {"1: FLOCK  ADVISORY  READ  27058 fe:00:10959285 0 EOF\n", false},
      {"1: POSIX  ADVISORY  WRITE 27058 fe:00:10959285 0 EOF\n", false},
      {"1: OFDLCK ADVISORY  WRITE -1 fe:00:10959285 0 EOF\n", false},
      {"1: -> FLOCK  ADVISORY  WRITE 27059 fe:00:10959285 0 EOF\n", false},
      {"1: FLOCK  ADVISORY  WRITE 27058 fe:00:109592850 0 EOF\n", false},
      {"1: FLOCK  ADVISORY  WRITE 27058 fe:01:10959285 0 EOF\n", false},
      {"1: FLOCK  ADVISORY  WRITE 27058 fe:00 0 EOF\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // The lines give the device as hexadecimal major:minor and the inode in decimal, so
    // fe:00:10959285 matches 0xfe, 0 and 10959285.
    EXPECT_EQ(locksHoldBoardLock(c.locks, 0xfe, 0, 10959285), c.held) << c.locks;
  }
  // Here 0a is minor 10 and 103 is major 0x103, which a decimal reading would miss.
  EXPECT_TRUE(locksHoldBoardLock("1: FLOCK  ADVISORY  WRITE 1 103:0a:7 0 EOF\n", 0x103, 10, 7));
}

}  // namespace
}  // namespace bbstime
