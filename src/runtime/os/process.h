/// The process around the program: termination signals, taken at a pass boundary,
/// the wake-up that lets a signal end the wait between passes, and the start-up
/// memory check.
#pragma once

#include <csignal>
#include <cstddef>

namespace bbstime {

/// SIGTERM, SIGINT, SIGHUP and SIGQUIT request the normal end, and SIGPIPE and
/// SIGXFSZ are ignored, so a closed view or a file-size limit shows as an error
/// instead of killing the process. A signal already ignored at start (nohup) stays
/// ignored. The first thing the program does; the dispositions stay until the exit.
void takeSignals();

/// takeSignals for a scope: the destructor puts the old dispositions back. Tests use it,
/// since a real signal to the test process is the only way to see a handler work.
class SignalHandlers {
 public:
  SignalHandlers();
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

 private:
  static constexpr int handledCount = 6;
  struct sigaction saved_[handledCount];
};

/// True once a termination signal arrived.
bool stopRequested();
/// For tests: set or clear the request as a signal would.
void setStopRequested(bool requested);

/// Async-signal-safe: ends the current or the next wait between passes. Every
/// handler of a signal the program acts on calls it.
void wakeUpFromSignal();
/// The descriptor that turns readable after wakeUpFromSignal; -1 when none could be
/// made (then a wait must not be long, as a wake-up may be missed).
int wakeUpDescriptor();
/// Takes the wake-ups that arrived, after a wait saw them and before the pass that
/// looks at what they mean.
void clearWakeUps();

/// `fd` under a number above 2 (close-on-exec kept), so a standard stream closed at
/// start never turns into one of the program's own descriptors; -1 stays -1.
int clearOfStandardStreams(int fd);

/// True when `bytes` of memory can be had now (the start-up "Program too big" check).
/// Asks for them and gives them back without touching a page.
bool memoryAvailable(std::size_t bytes);

/// Writes a refusal that comes before the console exists ("Program too big") to
/// standard output, without a line end.
void writeStartUpRefusal(const char* text);

}  // namespace bbstime
