/// Test doubles for the console, the clock and an output: no terminal, no real time.
#pragma once

#include <csignal>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/clock.h"
#include "runtime/console/console.h"
#include "runtime/console/views.h"
#include "runtime/signal_requests.h"

namespace bbstime::testing {

/// Keeps everything written to it.
class CollectedOutput : public OutputSink {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

/// Counts flushes and keeps the last screen it was shown.
class RecordingView : public ConsoleView {
 public:
  void flush(const ScreenState& screen) override {
    ++flushes;
    lastGrid = screen.grid;
    lastMode = screen.displayMode;
    if (screen.displayMode == graphicsDisplayMode) showedGraphicsMode = true;
    cursorVisible = screen.cursorVisible;
  }
  void finish(const ScreenState&) override { finished = true; }

  int flushes = 0;
  Grid lastGrid{};
  int lastMode = startUpDisplayMode;
  bool showedGraphicsMode = false;  // some flush showed display mode 9
  bool cursorVisible = false;
  bool finished = false;
};

/// Hands out queued keys, one per poll; never waits.
class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() = default;
  explicit ScriptedKeys(std::deque<ByteString> keys) : keys_(std::move(keys)) {}
  void push(ByteString key) { keys_.push_back(std::move(key)); }
  ByteString pollKey() override {
    ++polls;
    if (beforePoll) beforePoll(polls);
    if (keys_.empty()) return {};
    ByteString key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool waitForEvent(const WaitLimit& limit) override {
    ++waits;
    lastWait = limit;
    if (onWait) onWait(limit);
    return false;
  }
  bool inputEnded() const override { return ended && keys_.empty(); }

  bool ended = false;
  int polls = 0;
  int waits = 0;
  WaitLimit lastWait;
  /// Called at each wait, after it was counted.
  std::function<void(const WaitLimit&)> onWait;
  /// Called with the poll's number (from 1) before it answers; may push keys.
  std::function<void(int)> beforePoll;

 private:
  std::deque<ByteString> keys_;
};

/// The requests a test makes by hand, as a signal would: flags of the test's own, not
/// the process's (a forked child sees real signals, support/signal_child.h). One at a
/// time; it starts and ends with neither asked.
class AskedSignals {
 public:
  AskedSignals() { clear(); }
  ~AskedSignals() { clear(); }
  AskedSignals(const AskedSignals&) = delete;
  AskedSignals& operator=(const AskedSignals&) = delete;
  void stop(int number = SIGTERM) { stop_ = number; }
  void reload() { reload_ = true; }
  SignalRequests requests() const {
    return {[] { return stop_; }, [] { return std::exchange(reload_, false); }};
  }

 private:
  static void clear() {
    stop_ = 0;
    reload_ = false;
  }
  static inline int stop_ = 0;
  static inline bool reload_ = false;
};

/// A reading of the local time at that hour, minute, second and hundredth.
inline ClockReading at(int hour, int minute, int second = 0, int hundredths = 0) {
  return ClockReading{hour, minute, second, hundredths};
}

/// Gives the readings of a script, one per call, repeating the last one.
class ScriptedClock : public Clock {
 public:
  ScriptedClock() = default;
  explicit ScriptedClock(std::vector<ClockReading> readings) : readings_(std::move(readings)) {}
  void push(ClockReading reading) { readings_.push_back(reading); }
  ClockReading now() override {
    ++reads;
    if (readings_.empty()) return {};
    if (next_ < readings_.size()) return readings_[next_++];
    return readings_.back();
  }

  int reads = 0;

 private:
  std::vector<ClockReading> readings_;
  std::size_t next_ = 0;
};

/// A console on a RecordingView and ScriptedKeys, ready as start-up leaves it.
struct TestConsole {
  RecordingView view;
  ScriptedKeys keys;
  Console console{view, keys};
  TestConsole() {
    console.startConsole();
    console.clearScreen();
  }
  /// The text of row `row` (1-based), columns `first` to `last`.
  ByteString text(int row, int first = 1, int last = gridColumns) const {
    ByteString out;
    for (int column = first; column <= last; ++column) {
      out += static_cast<char>(console.cell(row, column).character);
    }
    return out;
  }
};

}  // namespace bbstime::testing
