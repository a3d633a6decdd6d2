/// The process around the program: termination signals, taken at a pass boundary,
/// and the start-up memory check.
#pragma once

#include <csignal>
#include <cstddef>

namespace bbstime {

/// While alive: SIGTERM, SIGINT, SIGHUP and SIGQUIT request the normal end, and
/// SIGPIPE and SIGXFSZ are ignored, so a closed view or a file-size limit shows as an
/// error instead of killing the process. A signal already ignored at start (nohup) stays
/// ignored. The destructor puts the old dispositions back.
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

/// True when `bytes` of memory can be had now (the start-up "Program too big" check).
/// Asks for them and gives them back without touching a page.
bool memoryAvailable(std::size_t bytes);

/// Writes a refusal that comes before the console exists ("Program too big") to
/// standard output, without a line end.
void writeStartUpRefusal(const char* text);

}  // namespace bbstime
