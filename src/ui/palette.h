/// The colours the screens are drawn in, by name: the sixteen text colours of a PC
/// screen, as Console::setColors takes them.
#pragma once

namespace bbstime {

enum Colour : int {
  black = 0,
  red = 4,
  lightCyan = 11,
  lightRed = 12,
  lightMagenta = 13,
  yellow = 14,
  white = 15,
};

}  // namespace bbstime
