/// TerminalKeys: keys from a descriptor (standard input), a terminal in raw mode, a
/// pipe or a file, and the wait between passes. pollKey never blocks and O_NONBLOCK
/// is never set; what arrives is decoded by a KeyDecoder.
#pragma once

#include "runtime/byte_string.h"
#include "runtime/console/console.h"
#include "runtime/console/key_decoder.h"
#include "runtime/os/system_clock.h"

namespace bbstime {

/// Keys from a descriptor (standard input): a terminal in raw mode, a pipe or a file.
class TerminalKeys : public KeySource {
 public:
  explicit TerminalKeys(int fd = 0, bool utf8Input = true) : fd_(fd), decoder_(utf8Input) {}
  ByteString pollKey() override;
  /// One ppoll on the descriptor, the signal wake-up pipe and, when a timeout is
  /// given, the clock alarm set to it. After the end of input the descriptor is left
  /// out, so a wait at end of file still lasts its time.
  bool waitForEvent(const WaitLimit& limit) override;
  bool inputEnded() const override { return ended_ && decoder_.empty(); }

 private:
  void readAvailable();
  void markEnded();
  bool mayRead() const;

  int fd_;
  KeyDecoder decoder_;
  bool ended_ = false;
  ClockAlarm alarm_;
};

}  // namespace bbstime
