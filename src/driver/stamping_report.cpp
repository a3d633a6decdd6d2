/*
 * Words a stamping for the service manager and the journal, both through the same count and minute
 * texts, so the two lines agree.
 */
#include "driver/stamping_report.h"

#include <string>

namespace bbstime {

namespace {

ByteString copiesText(std::size_t copies) {
  // Only 1 takes the singular; 0 reads "0 copies".
  return std::to_string(copies) + (copies == 1 ? " copy" : " copies");
}

}  // namespace

ByteString stampedStatusLine(std::size_t copies, const RoundedTime& time,
                             const Schedule& schedule) {
  return "Stamped " + copiesText(copies) + " at " + minuteText(time) + "; next at " +
         minuteText(nextStampingMinute(schedule, time));
}

ByteString stampedLogLine(std::size_t copies, const RoundedTime& time) {
  return "stamped " + copiesText(copies) + " at " + minuteText(time);
}

}  // namespace bbstime
