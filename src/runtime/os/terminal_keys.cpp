#include "runtime/os/terminal_keys.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "runtime/os/process.h"

namespace bbstime {

namespace {

// Bytes read ahead of the decoder; enough for any sequence, small enough to keep a
// flood on standard input from growing the queue.
constexpr std::size_t readAhead = 256;

using std::chrono::nanoseconds;

// Without the wake-up pipe or the clock alarm an event could go unseen or come late, so
// a wait is cut to this length.
constexpr nanoseconds blindWaitLimit = std::chrono::seconds(1);

nanoseconds monotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + nanoseconds(now.tv_nsec);
}

std::optional<nanoseconds> earlier(std::optional<nanoseconds> a, nanoseconds b) {
  return a && *a < b ? *a : b;
}

std::int64_t monotonicMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(monotonicNow()).count();
}

}  // namespace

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

bool TerminalKeys::mayRead() const {
  return !ended_ && decoder_.queued() < readAhead;
}

bool TerminalKeys::waitForEvent(const WaitLimit& limit) {
  // The alarm ends the wait on its moment and on a set clock; the poll's own timeout
  // stays as a backstop and serves the short waits (hold-off, held bytes).
  const bool alarmed = limit.timeout && alarm_.arm(*limit.timeout, limit.since);
  const nanoseconds start = monotonicNow();
  for (;;) {
    const nanoseconds elapsed = monotonicNow() - start;
    std::optional<nanoseconds> left;
    if (limit.timeout) left = std::max(*limit.timeout - elapsed, nanoseconds(0));
    const bool keysCount = elapsed >= limit.keyHoldOff;
    if (left && *left <= nanoseconds(0)) return false;
    std::optional<nanoseconds> wait = left;
    bool holdOffEnds = false;
    if (!keysCount) {
      holdOffEnds = !wait || limit.keyHoldOff - elapsed < *wait;
      wait = earlier(wait, limit.keyHoldOff - elapsed);
    } else {
      const std::int64_t nowMs = monotonicMilliseconds();
      if (decoder_.ready(nowMs)) return false;
      if (!decoder_.empty()) {
        // Held bytes are decided at a known time; the pass then takes the key.
        wait = earlier(wait, std::chrono::milliseconds(
                                 std::max<std::int64_t>(decoder_.decisionTime() - nowMs, 0)));
      }
    }

    pollfd watched[3];
    nfds_t count = 0;
    const int wakeFd = wakeUpDescriptor();
    const int alarmFd = alarmed ? alarm_.descriptor() : -1;
    if (wakeFd >= 0) watched[count++] = pollfd{wakeFd, POLLIN, 0};
    const nfds_t alarmSlot = count;
    if (alarmFd >= 0) watched[count++] = pollfd{alarmFd, POLLIN, 0};
    if (keysCount && mayRead()) watched[count++] = pollfd{fd_, POLLIN, 0};
    if (wakeFd < 0 || (limit.timeout && alarmFd < 0)) {
      if (!wait || blindWaitLimit < *wait) holdOffEnds = false;
      wait = earlier(wait, blindWaitLimit);
    }

    timespec timeout{};
    if (wait) {
      timeout.tv_sec = static_cast<time_t>(wait->count() / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(wait->count() % 1'000'000'000);
    }
    const int ready = ppoll(watched, count, wait ? &timeout : nullptr, nullptr);
    // After the hold-off the wait goes on, now for keys too.
    if (ready == 0 && holdOffEnds) continue;
    if (ready > 0 && wakeFd >= 0 && watched[0].revents != 0) clearWakeUps();
    // A key (or the end of input: pollKey finds out), a wake-up, a clock step, the
    // time, or EINTR from a signal whose handler has left its mark: the pass is due.
    return ready > 0 && alarmFd >= 0 && watched[alarmSlot].revents != 0 && alarm_.take();
  }
}

}  // namespace bbstime
