/// KeyDecoder turns raw input bytes from a terminal or a pipe into the PC keystrokes
/// the console hands out (one byte, or 0 and a scan code). It is pure: it is told the
/// time, and it never reads a descriptor itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/byte_string.h"
#include "runtime/console/keys.h"

namespace bbstime {

class KeyDecoder {
 public:
  /// A lone ESC (or an unfinished sequence) with no byte after it for this long is
  /// taken as the Escape key.
  static constexpr std::int64_t escapeWaitMilliseconds = 25;

  /// `utf8Input`: multi-byte UTF-8 characters are decoded to their code page 437 byte.
  explicit KeyDecoder(bool utf8Input = true) : utf8_(utf8Input) {}

  /// Queues bytes that arrived at `nowMilliseconds` (a monotonic time).
  void feed(std::string_view bytes, std::int64_t nowMilliseconds);
  /// No byte will ever follow: held bytes are decided at once.
  void endOfInput() { ended_ = true; }
  /// The next keystroke, or empty when none is complete yet. One keystroke per call;
  /// complete sequences that are no key are dropped on the way.
  ByteString next(std::int64_t nowMilliseconds);

  bool empty() const { return head_ == queue_.size(); }
  std::size_t queued() const { return queue_.size() - head_; }
  /// True when next() would consume something without further input.
  bool ready(std::int64_t nowMilliseconds) const;
  /// When bytes are held waiting for more: the time at which they will be decided.
  std::int64_t decisionTime() const { return lastFeed_ + escapeWaitMilliseconds; }

 private:
  enum class Kind { key, ignored, needMore };
  struct Step {
    Kind kind;
    std::size_t length;
    ByteString key;
  };
  static Step escapeKey() { return {Kind::key, 1, ByteString(1, keyByte::escape)}; }
  static Step needMore() { return {Kind::needMore, 0, {}}; }

  Step decodeFront(std::int64_t now) const;
  /// `bytes` starts with ESC: a control sequence, an Alt key or the Escape key.
  Step decodeEscape(std::string_view bytes, bool timedOut) const;
  /// ESC [ (CSI) or ESC O (SS3) and what follows.
  Step decodeControlSequence(std::string_view bytes, bool timedOut) const;
  /// ESC and any other byte.
  Step decodeAlt(std::string_view bytes, bool timedOut) const;
  Step decodeUtf8(std::string_view bytes, bool timedOut) const;

  bool utf8_;
  bool ended_ = false;
  std::int64_t lastFeed_ = 0;
  ByteString queue_;
  std::size_t head_ = 0;
};

}  // namespace bbstime
