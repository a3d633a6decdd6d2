/// SystemClock: the real time of day; ClockStepWatch: notice of a set system clock.
#pragma once

#include "runtime/clock.h"

namespace bbstime {

/// CLOCK_REALTIME through localtime_r, so TZ and faketime are honoured.
class SystemClock : public Clock {
 public:
  ClockReading now() override;
};

/// A CLOCK_REALTIME timerfd armed with TFD_TIMER_CANCEL_ON_SET: its descriptor turns
/// readable when the system clock is set (settimeofday, an NTP step), which a
/// relative wait would not notice. descriptor() is -1 when the system offers none.
class ClockStepWatch {
 public:
  ClockStepWatch();
  ~ClockStepWatch();
  ClockStepWatch(const ClockStepWatch&) = delete;
  ClockStepWatch& operator=(const ClockStepWatch&) = delete;

  int descriptor() const { return fd_; }
  /// After the descriptor was readable: takes the notice and arms the watch again.
  void rearm();

 private:
  void arm();
  int fd_ = -1;
};

}  // namespace bbstime
