/// Services: what a run of the program works on, the real system (driver/one_per_board)
/// or test doubles. A part a run may go without has a form that does nothing, which a
/// Services holds unless it is given one.
#pragma once

#include "runtime/diagnostics.h"
#include "runtime/signal_requests.h"

namespace bbstime {

class Clock;
class Console;
class FileService;
class OutputSink;
class ServiceStatus;
class StampTrace;

/// The forms that do nothing: a status that tells nobody, an output and a trace that
/// take nothing. They keep nothing, so one of each serves every run.
ServiceStatus& nobodyToTell();
OutputSink& noOutput();
StampTrace& noStampTrace();

struct Services {
  Console& console;
  Clock& clock;
  FileService& files;
  /// Takes the log line of an error and of the problem screen, the warnings of a start,
  /// and a note of each stamping.
  Diagnostics log = {};
  /// Told of readiness, each stamping, reloads and the end.
  ServiceStatus& status = nobodyToTell();
  /// Takes the report line as a plain line in a run that shows no screen (--once).
  OutputSink& reportOutput = noOutput();
  /// Told of each stamping of the clock loop (a benchmark's switch).
  StampTrace& stampTrace = noStampTrace();
  /// The end and the reloads the signals ask for.
  SignalRequests signals = {};
};

}  // namespace bbstime
