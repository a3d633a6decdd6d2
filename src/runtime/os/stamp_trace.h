/// StampTrace: a measuring aid for bench/idle_cost. When the environment variable
/// BBSTIME_STAMP_TRACE names a file at start, every stamping of the clock loop
/// appends one line to it: the CLOCK_REALTIME nanoseconds of the pass's clock reading
/// and of the moment its last copy was written. Unset, it does nothing and costs
/// nothing.
#pragma once

namespace bbstime {

class StampTrace {
 public:
  StampTrace();
  ~StampTrace();
  StampTrace(const StampTrace&) = delete;
  StampTrace& operator=(const StampTrace&) = delete;

  bool enabled() const { return fd_ >= 0; }
  /// After a stamping: the line for it; `readingTime` is ClockReading::systemTime.
  void stamped(long long readingTime);

 private:
  int fd_ = -1;
};

}  // namespace bbstime
