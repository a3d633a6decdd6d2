// The whole program: runProgram on an in-memory file system with a TIME.INI, templates
// and copies drawn from the input, and a simulated machine behind the clock and the
// keys: each wait moves simulated time on to what ends it (its timeout, a key after the
// hold-off, a step of the system clock, a termination signal, or an early wake-up).
// Now and then a file-size limit or one failing system call. Every wait is ended by
// something and lasts a while (no spinning). However it ends:
// with 0, 1 or a documented code and its report line; no template changed; every copy
// that was there keeps its length and holds one time text; nothing created but copies
// and LOGIN.SCR; nothing left open.
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver/program.h"
#include "driver/program_state.h"
#include "fuzz/fuzz_support.h"
#include "runtime/console/console.h"
#include "runtime/console/keys.h"
#include "runtime/files/file_service.h"
#include "support/documented_codes.h"
#include "support/fakes.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"
#include "support/stamp_reference.h"

namespace bbstime {
namespace {

const char* const templateNames[] = {"A.SCR", "B.SCR", "C.SCR"};
const char* const listedNames[] = {"A.SCR", "b.scr",   "C.SCR", "MISSING.SCR",
                                   "*.SCR", "DIR.SCR", "SUB\\", "[end]"};
const char* const prefixes[] = {"OUT/", "out\\", "C:\\OUT\\", "MISSING\\", "OUT/X"};
const char* const formats[] = {"Military", "Standard", "military "};
const char* const intervals[] = {"One", "Five", "Ten", "five "};
const int faultErrnos[] = {EIO, ENOSPC, EACCES, EROFS, EMFILE, ENOMEM, ENOENT, EINTR, EFBIG};

using Nanos = std::int64_t;
constexpr Nanos millisecond = 1'000'000;
constexpr Nanos second = 1000 * millisecond;
constexpr Nanos day = 86'400 * second;
constexpr Nanos never = std::numeric_limits<Nanos>::max();

/// Simulated time behind the clock and the key source, with events from the input.
class SimulatedMachine : public Clock, public KeySource {
 public:
  enum class Kind { key, clockStep, stop, wakeUp };
  struct Event {
    Nanos at;
    Kind kind;
    ByteString key;  // key
    Nanos step = 0;  // clockStep: how far the system clock is set
  };

  Nanos now_ = 0;             // simulated time since the start
  Nanos clockOffset = 0;      // the local time of day at time 0, and the steps since
  std::vector<Event> events;  // in time order
  std::size_t nextEvent = 0;
  std::deque<ByteString> due;  // keys that have arrived
  int passes = 0;
  Nanos steps_ = 0;             // how far the system clock was set, in all
  testing::AskedSignals asked;  // a stop event asks the end here

  ClockReading now() override {
    const Nanos local = ((now_ + clockOffset) % day + day) % day;
    ClockReading reading;
    reading.hour = static_cast<int>(local / (3600 * second));
    reading.minute = static_cast<int>(local / (60 * second) % 60);
    reading.second = static_cast<int>(local / second % 60);
    reading.hundredths = static_cast<int>(local % second / (10 * millisecond));
    reading.nanoseconds = static_cast<int>(local % (10 * millisecond));
    reading.systemTime = systemTime();
    // Since an imagined boot a second before the start, never suspended.
    reading.bootTime = second + now_;
    reading.steadyTime = reading.bootTime;
    return reading;
  }

  ByteString pollKey() override {
    ++passes;
    FUZZ_CHECK(passes < 20000);  // far more than the events and minutes of any input
    if (due.empty()) return {};
    ByteString key = due.front();
    due.pop_front();
    return key;
  }

  bool waitForEvent(const WaitLimit& limit) override {
    if (limit.timeout) FUZZ_CHECK(limit.timeout->count() > 0);
    FUZZ_CHECK(limit.keyHoldOff.count() >= 0);
    // A timeout counts from the reading it names, on the system clock, else from now.
    if (limit.since != 0) FUZZ_CHECK(limit.since <= systemTime());
    const Nanos from = limit.since != 0 ? now_ - (systemTime() - limit.since) : now_;
    const Nanos timeoutAt = limit.timeout ? from + limit.timeout->count() : never;
    Nanos next = timeoutAt;
    if (!due.empty()) next = std::min(next, now_ + limit.keyHoldOff.count());
    for (std::size_t i = nextEvent; i < events.size(); ++i) {
      const Event& event = events[i];
      Nanos at = event.at;
      if (event.kind == Kind::key) at = std::max(at, now_ + limit.keyHoldOff.count());
      // A step of the clock ends only a wait for a time of day.
      if (event.kind == Kind::clockStep && !limit.timeout) continue;
      next = std::min(next, std::max(at, now_ + 1));
      break;
    }
    FUZZ_CHECK(next != never);  // a wait that nothing would end
    FUZZ_CHECK(next > now_);    // a wait that ends at once would spin
    const Nanos stepsBefore = steps_;
    advanceTo(next);
    // As the alarm tells of a set clock: only in a wait for a time of day.
    return limit.timeout && steps_ != stepsBefore;
  }

  bool inputEnded() const override {
    return due.empty() && std::none_of(events.begin() + static_cast<long>(nextEvent), events.end(),
                                       [](const Event& e) { return e.kind == Kind::key; });
  }

  /// CLOCK_REALTIME: an epoch, the simulated time and the steps it was set by.
  Nanos systemTime() const { return 1'700'000'000 * second + now_ + steps_; }

  /// Moves simulated time on to `time`, delivering the events due by then.
  void advanceTo(Nanos time) {
    now_ = time;
    while (nextEvent < events.size() && events[nextEvent].at <= now_) {
      const Event& event = events[nextEvent++];
      switch (event.kind) {
        case Kind::key:
          due.push_back(event.key);
          break;
        case Kind::clockStep:
          clockOffset += event.step;
          steps_ += event.step;
          break;
        case Kind::stop:
          asked.stop();
          break;
        case Kind::wakeUp:
          break;
      }
    }
  }
};

template <class T, std::size_t N>
const T& pick(FuzzedDataProvider& input, const T (&choices)[N]) {
  return choices[input.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

/// A TIME.INI of the known prefixes and names, or (`raw`) any bytes at all.
std::string iniText(FuzzedDataProvider& input, bool& raw) {
  raw = input.ConsumeIntegralInRange(0, 7) == 0;
  if (raw) return input.ConsumeRandomLengthString(300);
  const std::string end = input.ConsumeBool() ? "\r\n" : ",";
  std::string text = "Output prefix" + end + pick(input, prefixes) + end + "Time format" + end +
                     pick(input, formats) + end + "Interval" + end + pick(input, intervals) + end +
                     "Templates" + end;
  const int names = input.ConsumeIntegralInRange(0, 5);
  for (int i = 0; i < names; ++i) text += std::string(pick(input, listedNames)) + end;
  if (input.ConsumeBool()) text += "[END]" + end;
  return text;
}

/// Whether `copy` is `before` with its first bytes one stamping of `content`.
bool holdsOneTimeText(const std::string& copy, const std::string& before,
                      const std::string& content) {
  if (copy == before) return true;
  const std::size_t slot = content.find("00:00 XX");
  if (slot != std::string::npos && slot + 8 > copy.size()) return false;
  const std::string timeText = slot == std::string::npos ? "" : copy.substr(slot, 8);
  const std::string stamped = testing::stampedText(content, timeText);
  if (stamped.empty()) return copy.empty();
  return copy.size() == std::max(before.size(), stamped.size()) &&
         copy.compare(0, stamped.size(), stamped) == 0 &&
         (before.size() <= stamped.size() ||
          copy.compare(stamped.size(), std::string::npos, before, stamped.size()) == 0);
}

}  // namespace
}  // namespace bbstime

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bbstime;
  FuzzedDataProvider input(data, size);
  testing::MemoryFileSystem memory;
  memory.mapDrive('C', "/");
  memory.addDirectory("OUT");
  memory.addDirectory("DIR.SCR");
  memory.addFile("SUB/INNER.SCR", "inner");
  bool rawIni = false;
  memory.addFile("TIME.INI", iniText(input, rawIni));
  std::map<std::string, std::string> contents;
  for (const char* name : templateNames) {
    contents[name] = input.ConsumeRandomLengthString(80);
    memory.addFile(name, contents[name]);
    const int copyState = input.ConsumeIntegralInRange(0, 3);  // missing, same length, other
    if (copyState == 0) continue;
    std::string copy(contents[name].size() + (copyState == 3 ? 1 : 0), '=');
    memory.addFile(std::string("OUT/") + name, copy);
  }
  if (input.ConsumeBool()) memory.addFile("LOGIN.SCR", "login");
  if (input.ConsumeIntegralInRange(0, 7) == 0) {
    memory.setFileSizeLimit(input.ConsumeIntegralInRange(0, 100));
  }
  const std::map<std::string, std::string> before = memory.files();

  testing::FaultyFileSystem faulty(memory);
  if (input.ConsumeIntegralInRange(0, 3) == 0) {
    faulty.failAnyCall(input.ConsumeIntegralInRange(1, 120), pick(input, faultErrnos),
                       input.ConsumeIntegralInRange(1, 3));
  }

  const bool once = input.ConsumeIntegralInRange(0, 3) == 0;  // --once: one stamping, the end
  SimulatedMachine machine;
  machine.clockOffset = input.ConsumeIntegralInRange<Nanos>(0, day - 1);
  Nanos at = 0;
  const int eventCount = input.ConsumeIntegralInRange(0, 16);
  for (int i = 0; i < eventCount; ++i) {
    at += input.ConsumeIntegralInRange<Nanos>(0, 90 * second);
    SimulatedMachine::Event event{at, SimulatedMachine::Kind::key, {}, 0};
    switch (input.ConsumeIntegralInRange(0, 5)) {
      case 0:
        event.kind = SimulatedMachine::Kind::clockStep;
        event.step = input.ConsumeIntegralInRange<Nanos>(-3600 * second, 3600 * second);
        break;
      case 1:
        event.kind = SimulatedMachine::Kind::stop;
        break;
      case 2:
        event.kind = SimulatedMachine::Kind::wakeUp;
        break;
      default:
        event.key = input.ConsumeRandomLengthString(2);
        if (event.key.empty()) event.key = "k";
        break;
    }
    machine.events.push_back(event);
  }
  machine.events.push_back({at + 200 * second, SimulatedMachine::Kind::key, quitKey(), 0});
  machine.advanceTo(0);

  testing::RecordingView view;
  Console console(view, machine);
  auto rowText = [&](int row) {
    ByteString text;
    for (int column = 1; column <= gridColumns; ++column) {
      text += static_cast<char>(console.cell(row, column).character);
    }
    return text;
  };

  int status = -1;
  {
    FileService files(faulty, memory);
    Services services{console, machine, files};
    services.signals = machine.asked.requests();
    status = runProgram(services, once ? RunMode::once : RunMode::clock);
  }

  FUZZ_CHECK(status == 0 || status == 1 || documentedCodes.contains(status));
  if (status > 1) {
    const ByteString row = rowText(console.cursorRow());
    FUZZ_CHECK(row.starts_with(errorReportText(status, 0) + " "));
  }
  FUZZ_CHECK(memory.openDescriptors() == 0);

  // The template a path is the stamped copy of, under one of the prefixes, or "".
  auto templateOf = [&](const std::string& path) -> std::string {
    for (const char* prefix : {"OUT/", "OUT/X"}) {
      if (path.starts_with(prefix) && contents.contains(path.substr(std::strlen(prefix)))) {
        return path.substr(std::strlen(prefix));
      }
    }
    return "";
  };
  const std::map<std::string, std::string> after = memory.files();
  for (const auto& [path, content] : after) {
    const auto old = before.find(path);
    const std::string name = templateOf(path);
    if (rawIni) {
      // Any prefix and any listed file: whatever changed is a copy of some file that was
      // there, of its length, holding one stamping of it (or, made by the check, empty).
      if (old != before.end() && content == old->second) continue;
      const std::string was = old == before.end() ? "" : old->second;
      FUZZ_CHECK(old == before.end() || content.size() == was.size());
      bool oneStamping = content.empty() && old == before.end();
      for (const auto& [source, text] : before) oneStamping |= holdsOneTimeText(content, was, text);
      FUZZ_CHECK(oneStamping);
      continue;
    }
    if (old == before.end()) {
      // Created: an empty LOGIN.SCR, or a copy made empty by the check and stamped since.
      FUZZ_CHECK(path == "LOGIN.SCR" || !name.empty());
      if (path == "LOGIN.SCR") FUZZ_CHECK(content.empty());
      if (!name.empty()) FUZZ_CHECK(holdsOneTimeText(content, "", contents[name]));
      continue;
    }
    if (!name.empty()) {
      FUZZ_CHECK(content.size() == old->second.size());
      FUZZ_CHECK(holdsOneTimeText(content, old->second, contents[name]));
    } else {
      FUZZ_CHECK(content == old->second);  // TIME.INI, templates, LOGIN.SCR, the rest
    }
  }
  return 0;
}
