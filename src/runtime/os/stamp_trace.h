/// StampTrace: a measuring aid for bench/idle_cost. When the environment variable
/// BBSTIME_STAMP_TRACE names a file at start, the end of start-up and every stamping of
/// the clock loop each append one line to it: two CLOCK_REALTIME nanosecond counts, for a
/// stamping the pass's clock reading and the moment its last copy was written, for the
/// end of start-up that moment twice. Unset, or made with nothing to trace into, it does
/// nothing and costs nothing.
#pragma once

namespace bbstime {

class StampTrace {
 public:
  /// Traces nothing.
  StampTrace() = default;
  struct FromEnvironment {};
  /// Traces into the file BBSTIME_STAMP_TRACE names, if any.
  explicit StampTrace(FromEnvironment);
  ~StampTrace();
  StampTrace(const StampTrace&) = delete;
  StampTrace& operator=(const StampTrace&) = delete;

  /// After a stamping: the line for it; `readingTime` is ClockReading::systemTime.
  void stamped(long long readingTime);
  /// Once, when start-up is over and before the first pass.
  void startUpEnded();

 private:
  void writeLine(long long first, long long second);

  int fd_ = -1;
};

}  // namespace bbstime
