/// ProgramState: everything a run remembers from one pass to the next. runProgram owns
/// the one instance and passes it by reference; nothing else keeps state.
#pragma once

#include <cstdint>

#include "config/settings.h"
#include "runtime/byte_string.h"
#include "screens/templates.h"

namespace bbstime {

struct ProgramState {
  Settings settings;
  TemplateSet templates;
  std::int16_t firstPass = 0;
  ByteString timeText;
  ByteString minuteText;
  ByteString keyText;
  ByteString lastStamped;
};

}  // namespace bbstime
