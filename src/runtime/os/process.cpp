#include "runtime/os/process.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace bbstime {

namespace {

volatile std::sig_atomic_t stopSignalSeen = 0;
volatile std::sig_atomic_t reloadSignalSeen = 0;
// The self-pipe of the wait: read end, write end (both non-blocking), -1 until made.
volatile std::sig_atomic_t wakeReadFd = -1;
volatile std::sig_atomic_t wakeWriteFd = -1;

extern "C" void onStopSignal(int number) {
  stopSignalSeen = number;
  wakeUpFromSignal();
}

extern "C" void onReloadSignal(int) {
  reloadSignalSeen = 1;
  wakeUpFromSignal();
}

constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGUSR1, SIGPIPE, SIGXFSZ};
constexpr int signalCount = sizeof handledSignals / sizeof handledSignals[0];
constexpr int hangUpSlot = 3;
constexpr int reloadSlot = 4;
constexpr int firstIgnored = 5;

using Handler = void (*)(int);

bool isClosed(int fd) {
  return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

int openPlaceholder() {
  const int fd = ::open("/dev/null", O_RDWR);
  return fd >= 0 ? fd : ::open("/", O_PATH | O_DIRECTORY);
}

/// What SIGHUP means depends on it.
bool hasControllingTerminal() {
  // Without a controlling terminal the open fails with ENXIO.
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

Handler handlerFor(int slot, bool controllingTerminal) {
  if (slot >= firstIgnored) return SIG_IGN;
  if (slot == reloadSlot || (slot == hangUpSlot && !controllingTerminal)) return onReloadSignal;
  return onStopSignal;
}

void takeSignal(int slot, const struct sigaction& before, bool controllingTerminal) {
  // A signal ignored from the start (nohup, a service manager) stays ignored.
  if (before.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handlerFor(slot, controllingTerminal);
  sigemptyset(&action.sa_mask);
  sigaction(handledSignals[slot], &action, nullptr);
}

void openWakeUpPipe() {
  if (wakeReadFd >= 0) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  wakeWriteFd = clearOfStandardStreams(fds[1]);
  wakeReadFd = clearOfStandardStreams(fds[0]);
}

int stopSignal() {
  return stopSignalSeen;
}

bool takeReloadRequest() {
  if (reloadSignalSeen == 0) return false;
  // Taken before the reload begins, so a signal during it asks for the next one.
  reloadSignalSeen = 0;
  return true;
}

}  // namespace

void occupyClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (!isClosed(fd)) continue;
    // The lowest free number is taken, and every lower one is open by now: this is fd.
    const int opened = openPlaceholder();
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

void takeSignals() {
  const bool controllingTerminal = hasControllingTerminal();
  for (int slot = 0; slot < signalCount; ++slot) {
    struct sigaction before {};
    sigaction(handledSignals[slot], nullptr, &before);
    takeSignal(slot, before, controllingTerminal);
  }
  openWakeUpPipe();
  // A mask inherited with these blocked (from a parent that waits for signals in a
  // thread) would hold every request back for ever; one sent before now arrives here.
  sigset_t taken;
  sigemptyset(&taken);
  for (const int signalNumber : handledSignals) sigaddset(&taken, signalNumber);
  sigprocmask(SIG_UNBLOCK, &taken, nullptr);
}

SignalRequests signalRequests() {
  return {&stopSignal, &takeReloadRequest};
}

void wakeUpFromSignal() {
  const int saved = errno;
  const int fd = wakeWriteFd;
  // A full pipe already holds a wake-up, so a failed write loses nothing.
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t written = write(fd, "", 1);
  }
  errno = saved;
}

int wakeUpDescriptor() {
  return wakeReadFd;
}

void clearWakeUps() {
  const int fd = wakeReadFd;
  if (fd < 0) return;
  char bytes[64];
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
}

int clearOfStandardStreams(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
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

}  // namespace bbstime
