/// The process around the program: its standard descriptors at start, termination and
/// reload signals, taken at a pass boundary, the wake-up that lets a signal end the wait
/// between passes, and the start-up memory check.
#pragma once

#include <cstddef>

#include "runtime/signal_requests.h"

namespace bbstime {

/// The first thing the program does, with takeSignals: any of 0, 1 and 2 that is closed
/// is opened on /dev/null, so that no file the program opens later can become a
/// standard stream and take a report or a log line meant for one. Where /dev/null
/// cannot be opened, a descriptor of the root folder (which takes no bytes) holds the
/// number instead.
void occupyClosedStandardStreams();

/// SIGTERM, SIGINT and SIGQUIT request the normal end; SIGUSR1 requests a reload, and
/// so does SIGHUP where the process has no controlling terminal (a service, which has
/// no terminal to hang up), while at a terminal SIGHUP ends the program as a hang-up.
/// SIGPIPE and SIGXFSZ are ignored, so a closed view or a file-size limit shows as an
/// error instead of killing the process. A signal already ignored at start (nohup)
/// stays ignored. They are unblocked, whatever mask the process started with. The first
/// thing the program does; the dispositions stay until the exit.
void takeSignals();

/// The flags the handlers set, as the program looks at them: the number of the
/// termination signal that asked the end (0 while none did), and a reload asked for
/// since the last look, which takes the request, so signals that arrive while the
/// reload runs ask for one more.
SignalRequests signalRequests();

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

}  // namespace bbstime
