/*
 * Checks that a BoardLock made in the current folder reports whether another one already holds
 * that folder, and that destroying the holder frees it.
 */
#include "runtime/os/board_lock.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/temp_dir.h"

namespace bbstime {
namespace {

using testing::ScopedChdir;
using testing::TempDir;

TEST(BoardLock, OneHolderAtATimePerFolder) {
  TempDir board;
  ScopedChdir inside(board.path());
  // An optional lets reset() destroy the lock in mid-test.
  std::optional<BoardLock> first;
  first.emplace();
  EXPECT_FALSE(first->heldElsewhere());
  {
    const BoardLock second;
    EXPECT_TRUE(second.heldElsewhere());
  }
  {
    TempDir otherBoard;
    ScopedChdir there(otherBoard.path());
    EXPECT_FALSE(BoardLock().heldElsewhere());
  }
  first.reset();
  EXPECT_FALSE(BoardLock().heldElsewhere());
}

}  // namespace
}  // namespace bbstime
