#include "runtime/os/process.h"

#include <unistd.h>

#include <cstdlib>

#include "runtime/os/fd_sink.h"

namespace bbstime {

namespace {

volatile std::sig_atomic_t stopSignalSeen = 0;

extern "C" void onStopSignal(int) {
  stopSignalSeen = 1;
}

constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};
constexpr int firstIgnored = 4;

}  // namespace

SignalHandlers::SignalHandlers() {
  static_assert(sizeof(handledSignals) / sizeof(handledSignals[0]) == handledCount);
  for (int slot = 0; slot < handledCount; ++slot) {
    sigaction(handledSignals[slot], nullptr, &saved_[slot]);
    // A signal ignored from the start (nohup, a service manager) stays ignored.
    if (saved_[slot].sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = slot < firstIgnored ? onStopSignal : SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(handledSignals[slot], &action, nullptr);
  }
}

SignalHandlers::~SignalHandlers() {
  for (int slot = 0; slot < handledCount; ++slot) {
    sigaction(handledSignals[slot], &saved_[slot], nullptr);
  }
}

bool stopRequested() {
  return stopSignalSeen != 0;
}

void setStopRequested(bool requested) {
  stopSignalSeen = requested ? 1 : 0;
}

bool memoryAvailable(std::size_t bytes) {
  // Through a volatile pointer, so the compiler cannot drop the pair of calls.
  void* volatile block = std::malloc(bytes);
  if (block == nullptr) return false;
  std::free(block);
  return true;
}

void writeStartUpRefusal(const char* text) {
  writeAll(STDOUT_FILENO, text);
}

}  // namespace bbstime
