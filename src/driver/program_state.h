/// ProgramState: everything a run remembers from one pass to the next. runProgram owns
/// the one instance and passes it by reference; nothing else keeps state.
#pragma once

#include "config/settings.h"
#include "driver/schedule.h"
#include "runtime/byte_string.h"
#include "runtime/files/copy_writes.h"
#include "screens/templates.h"

namespace bbstime {

struct ProgramState {
  Settings settings;
  /// Decided from `settings` whenever a set is adopted.
  Schedule schedule;
  TemplateSet templates;
  /// What the stampings of `templates` learn of their copies, made with the set.
  StampedCopies copies;
  /// The next pass stamps whatever the schedule says.
  bool firstPass = false;
  ByteString lastStamped;
};

}  // namespace bbstime
