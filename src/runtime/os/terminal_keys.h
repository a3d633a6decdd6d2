/// TerminalKeys: keys from a descriptor (standard input), a terminal in raw mode, a
/// pipe or a file. pollKey never blocks and O_NONBLOCK is never set; what arrives is
/// decoded by a KeyDecoder.
#pragma once

#include <cstdint>

#include "runtime/byte_string.h"
#include "runtime/console/console.h"
#include "runtime/console/key_decoder.h"

namespace bbstime {

/// Keys from a descriptor (standard input): a terminal in raw mode, a pipe or a file.
class TerminalKeys : public KeySource {
 public:
  explicit TerminalKeys(int fd = 0, bool utf8Input = true) : fd_(fd), decoder_(utf8Input) {}
  ByteString pollKey() override;
  /// Returns early when input arrives; after the end of input it still waits the
  /// whole time, so a polling loop never spins.
  void waitForKey(int maxMilliseconds) override;
  bool inputEnded() const override { return ended_ && decoder_.empty(); }

 private:
  void readAvailable();
  void markEnded();

  int fd_;
  KeyDecoder decoder_;
  bool ended_ = false;
};

/// CLOCK_MONOTONIC in milliseconds.
std::int64_t monotonicMilliseconds();

}  // namespace bbstime
