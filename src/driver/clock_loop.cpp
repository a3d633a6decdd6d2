#include "driver/clock_loop.h"

#include <optional>

#include "driver/program_state.h"
#include "driver/reload.h"
#include "driver/schedule.h"
#include "driver/services.h"
#include "driver/time_text.h"
#include "runtime/console/keys.h"
#include "runtime/errors.h"
#include "runtime/os/stamp_trace.h"
#include "runtime/service_status.h"
#include "screens/stamping.h"
#include "ui/drawing.h"

namespace bbstime {

namespace {

// Keys that keep coming are taken one per pass, at most this often: a flood on
// standard input costs a bounded share of a processor.
constexpr std::chrono::milliseconds keyPassSpacing(10);

/// What a stamping leaves outside the screen: the manager's status and the journal's line.
void reportStamping(Services& services, const ProgramState& state, std::size_t copies,
                    const RoundedTime& time) {
  services.status.status(stampedStatusLine(copies, time, state.schedule));
  services.log.note(stampedLogLine(copies, time));
}

/// A stamping as the clock loop makes it: the stamped-time line drawn, the time recorded
/// in `lastStamped`, then every copy written (stampAll); the number of copies written.
std::size_t stampAndShow(const ByteString& timeText, ProgramState& state, Console& console,
                         FileService& files) {
  drawStampedTime(console, timeText);
  state.lastStamped = timeText;
  return stampAll(timeText, state.templates, state.copies, files);
}

/// After a step of the system clock, a resume or a new UTC offset the pass stamps every
/// copy, as a first pass does; a step of 10 s or more leaves a line for the log.
void takeClockEvent(ProgramState& state, Services& services, const ClockReading& before,
                    const ClockReading& after, bool clockSet) {
  const ClockEvent event = clockEventBetween(before, after);
  if (!event.happened && !clockSet) return;
  state.firstPass = true;
  state.lastStamped.clear();
  if (event.step != 0) services.log.notice(clockStepText(event.step));
}

}  // namespace

void stampOnce(ProgramState& state, Services& services) {
  const RoundedTime time = roundedTime(services.clock.now());
  const std::size_t copies = stampAndShow(timeText(time, state.schedule.twentyFourHour), state,
                                          services.console, services.files);
  reportStamping(services, state, copies, time);
}

void runClockLoop(ProgramState& state, Services& services) {
  Console& console = services.console;
  ServiceStatus& status = services.status;
  QuitKeys quitKeys;
  std::optional<ClockReading> last;  // the reading of the pass before
  bool clockSet = false;             // the wait after it saw the system clock set
  for (;;) {
    services.signals.endIfStopAsked();
    if (services.signals.reloadAsked()) reloadSet(state, services);
    const ClockReading reading = services.clock.now();
    if (last) takeClockEvent(state, services, *last, reading, clockSet);
    last = reading;
    const RoundedTime time = roundedTime(reading);
    const ByteString shown = timeText(time, state.schedule.twentyFourHour);
    const ByteString key = console.pollKey();
    if (quitKeys.ends(key)) endProgram(exitStatus::normal);
    drawLiveTime(console, shown);
    if (scheduleAllows(state.schedule, time, state.firstPass) && shown != state.lastStamped) {
      const std::size_t copies = stampAndShow(shown, state, console, services.files);
      services.stampTrace.stamped(reading.systemTime);
      reportStamping(services, state, copies, time);
    }
    console.flush();
    status.alive();
    // Until a key, a signal, a clock step or the moment the time text can change, a
    // pass would show and write exactly what this one did; a watchdog wants a ping sooner.
    WaitLimit limit;
    limit.timeout = watchdogBoundedTimeout(untilTimeTextCanChange(services.clock, reading),
                                           status.watchdogInterval());
    limit.since = reading.systemTime;
    if (!key.empty()) limit.keyHoldOff = keyPassSpacing;
    clockSet = console.waitForEvent(limit);
  }
}

}  // namespace bbstime
