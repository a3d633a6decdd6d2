/// NoView and NoKeys: a console's view and key source for a run that shows no screen and
/// reads no key. The grid is still kept, so the run's logic is the same as on a terminal.
#pragma once

#include "runtime/console/console.h"

namespace bbstime {

class NoView : public ConsoleView {
 public:
  void flush(const ScreenState&) override {}
  void finish(const ScreenState&) override {}
};

/// Input has ended before it began: a wait returns at once and no key ever comes.
class NoKeys : public KeySource {
 public:
  ByteString pollKey() override { return {}; }
  bool waitForEvent(const WaitLimit&) override { return false; }
  bool inputEnded() const override { return true; }
};

}  // namespace bbstime
