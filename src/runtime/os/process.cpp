#include "runtime/os/process.h"

#include <sys/mman.h>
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
  // A mapping is charged against the same limits (RLIMIT_AS, RLIMIT_DATA, the commit
  // limit) as the heap, yet none of its pages is touched: malloc would write a header
  // into the first one and move the heap's mapping threshold up to this size.
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return false;
  ::munmap(block, bytes);
  return true;
}

void writeStartUpRefusal(const char* text) {
  writeAll(STDOUT_FILENO, text);
}

}  // namespace bbstime
