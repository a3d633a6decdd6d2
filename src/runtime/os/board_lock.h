/// One bbstime per board: exclusive flocks on the board folder (the working directory)
/// and on its TIME.INI, taken without waiting and held while the BoardLock lives. The
/// folder's lock meets two paths to one folder and leaves no file behind a killed
/// process; TIME.INI's, which every instance must read, holds where the folder may be
/// searched but not listed, and so cannot be opened.
#pragma once

namespace bbstime {

class BoardLock {
 public:
  /// Tries both locks at once. Only another holder makes it fail: what cannot be
  /// opened or locked at all (a file system without flock) is left unlocked.
  BoardLock();
  ~BoardLock();
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

  /// True when another open of the folder or of TIME.INI holds its lock (another bbstime).
  bool heldElsewhere() const { return heldElsewhere_; }

 private:
  /// Locks what `fd` opened, or closes it; false when another open holds the lock.
  bool take(int& fd);

  int folder_ = -1;
  int timeIni_ = -1;
  bool heldElsewhere_ = false;
};

}  // namespace bbstime
