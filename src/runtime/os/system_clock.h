/// SystemClock: the real time of day.
#pragma once

#include "runtime/clock.h"

namespace bbstime {

/// CLOCK_REALTIME through localtime_r, so TZ and faketime are honoured.
class SystemClock : public Clock {
 public:
  ClockReading now() override;
  int millisecondsToNextHundredth() override;
};

}  // namespace bbstime
