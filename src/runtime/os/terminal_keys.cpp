#include "runtime/os/terminal_keys.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace bbstime {

namespace {

// Bytes read ahead of the decoder; enough for any sequence, small enough to keep a
// flood on standard input from growing the queue.
constexpr std::size_t readAhead = 256;

}  // namespace

std::int64_t monotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void TerminalKeys::markEnded() {
  ended_ = true;
  decoder_.endOfInput();
}

void TerminalKeys::readAvailable() {
  if (ended_ || decoder_.queued() >= readAhead) return;
  pollfd input{fd_, POLLIN, 0};
  if (poll(&input, 1, 0) <= 0) return;
  if (input.revents & POLLIN) {
    char bytes[readAhead];
    const ssize_t count = read(fd_, bytes, sizeof bytes);
    if (count > 0) {
      decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(count)),
                    monotonicMilliseconds());
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      markEnded();
    }
  } else if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    markEnded();
  }
}

ByteString TerminalKeys::pollKey() {
  readAvailable();
  return decoder_.next(monotonicMilliseconds());
}

void TerminalKeys::waitForKey(int maxMilliseconds) {
  int timeout = std::max(maxMilliseconds, 0);
  const std::int64_t now = monotonicMilliseconds();
  if (decoder_.ready(now)) return;
  if (!decoder_.empty()) {
    // Held bytes are decided at a known time; no need to sleep past it.
    timeout = static_cast<int>(std::clamp<std::int64_t>(decoder_.decisionTime() - now, 0, timeout));
  }
  if (ended_) {
    poll(nullptr, 0, timeout);
    return;
  }
  pollfd input{fd_, POLLIN, 0};
  if (poll(&input, 1, timeout) > 0 && !(input.revents & POLLIN)) {
    // Hung up or broken: no key will come, but the caller still gets its pause.
    markEnded();
    poll(nullptr, 0, timeout);
  }
}

}  // namespace bbstime
