/// SignalRequests: the one road by which what a signal asks (the end, a reload) reaches
/// the program. The driver hands in the flags the handlers set (os/process.h); the
/// rooms that may not see them look at this instead. An empty one never asks.
#pragma once

#include "runtime/errors.h"

namespace bbstime {

struct SignalRequests {
  /// The number of the termination signal that asked the end; 0 while none did.
  int (*stopSignal)() = nullptr;
  /// True once for each reload asked for since the last call, which takes the request.
  bool (*takeReload)() = nullptr;

  int stopNumber() const { return stopSignal != nullptr ? stopSignal() : 0; }
  bool stopAsked() const { return stopNumber() != 0; }
  /// The normal end (endProgram) when a stop has been asked for.
  void endIfStopAsked() const {
    if (stopAsked()) endProgram(exitStatus::normal);
  }
  bool reloadAsked() const { return takeReload != nullptr && takeReload(); }
};

}  // namespace bbstime
