/// The real console devices: looks at standard input and output once, chooses the
/// terminal view or the line view, puts a terminal's input in raw mode, and gives
/// everything back (termios, cursor) when handBack runs or the object dies.
#pragma once

#include <memory>

#include "runtime/console/console.h"

namespace bbstime {

class SystemTerminal {
 public:
  SystemTerminal();
  ~SystemTerminal();
  SystemTerminal(const SystemTerminal&) = delete;
  SystemTerminal& operator=(const SystemTerminal&) = delete;

  ConsoleView& view();
  KeySource& keys();
  /// Restores the terminal settings saved at construction; safe to call twice.
  void handBack();

 private:
  struct Devices;
  std::unique_ptr<Devices> devices_;
};

}  // namespace bbstime
