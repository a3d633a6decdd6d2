/// StopRequest: how a long step of start-up learns, between its items, that a termination
/// signal asked the program to end; the rooms that may not see the signal flag get it
/// from the driver. An empty one never asks.
#pragma once

#include "runtime/errors.h"

namespace bbstime {

struct StopRequest {
  /// The flag the signal handlers set; null: no signal is ever seen.
  bool (*requested)() = nullptr;

  bool asked() const { return requested != nullptr && requested(); }
  /// The normal end (endProgram) when a stop has been asked for.
  void endIfRequested() const {
    if (asked()) endProgram(exitStatus::normal);
  }
};

}  // namespace bbstime
