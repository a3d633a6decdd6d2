// Signals that come while the program works on 100 large copies: a termination signal
// at any moment of the start and the first two stampings, one sent as soon as a
// stamping has begun, a stop and a continue in the middle of a stamping, and a hang-up
// signal after the terminal has gone. Each case runs a few times; every run must end
// with status 0, every copy holding one whole time text (all the same one, since a
// signal is taken between passes), and the terminal settings as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"

namespace bbstime::e2e {
namespace {

constexpr int copyCount = 100;
constexpr std::size_t templateBytes = 32000;
constexpr std::size_t slotSpacing = 1600;  // 20 placeholders in each template
const std::string oldText = "OLD-TIME";

std::string copyName(int i) {
  const std::string number = std::to_string(i);
  // Not a literal + a temporary: g++ 12 at -O3 warns of an overlap there (-Wrestrict).
  return std::string("S") + std::string(3 - std::min<std::size_t>(3, number.size()), '0') + number +
         ".SCR";
}

/// Template i: its number, then dots with a placeholder every 1600 bytes.
std::string templateText(int i) {
  std::string text(templateBytes, '.');
  for (std::size_t at = slotSpacing / 2; at + 8 <= templateBytes; at += slotSpacing) {
    text.replace(at, 8, "00:00 XX");
  }
  text.replace(0, 4, copyName(i).substr(0, 4));
  return text;
}

enum class Act { terminateAtRandom, terminateOnceStampingBegan, stopAndContinue, hangUp };

struct SignalCase {
  const char* name;
  Act act;
  int runs;
};

class SignalsWhileStamping : public ::testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override {
    std::vector<std::string> names;
    for (int i = 1; i <= copyCount; ++i) {
      names.push_back(copyName(i));
      scratch.write(copyName(i), templateText(i));
    }
    scratch.write("TIME.INI", timeIni("OUT\\", "Standard", "One", names));
  }

  /// The copies as a run starts: the templates' lengths, an old time in every slot.
  void resetCopies() {
    for (int i = 1; i <= copyCount; ++i) {
      scratch.write("OUT/" + copyName(i), stamped(templateText(i), oldText));
    }
  }

  std::string copy(int i) const { return scratch.read("OUT/" + copyName(i)).value_or(""); }

  /// The first slot of copy i, read alone: cheap enough to watch a stamping go by.
  std::string slotOf(int i) const {
    const int fd = ::open((scratch.path() / "OUT" / copyName(i)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    char bytes[8];
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, slotSpacing / 2);
    ::close(fd);
    return got == 8 ? std::string(bytes, 8) : "";
  }

  /// Waits, without reading the terminal, until copy 1 shows `timeText`: the stamping
  /// has begun and the other copies are on their way.
  bool watchStampingBegin(const std::string& timeText, Millis deadline = 20s) const {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (slotOf(1) != timeText) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
  }

  /// How many copies show `timeText` in their first slot.
  int copiesShowing(const std::string& timeText) const {
    int count = 0;
    for (int i = 1; i <= copyCount; ++i) count += slotOf(i) == timeText ? 1 : 0;
    return count;
  }

  /// The time text copy i holds whole, or "" when it holds none.
  std::string timeTextOf(int i) const {
    const std::string text = copy(i);
    if (text.size() != templateBytes) return "";
    const std::string timeText = text.substr(slotSpacing / 2, 8);
    return text == stamped(templateText(i), timeText) ? timeText : "";
  }

  /// Every copy holds one whole time text, the same for all; that text.
  std::string expectOneTimeText(const std::string& run) const {
    const std::string first = timeTextOf(1);
    EXPECT_FALSE(first.empty()) << run << ": copy 1 holds no whole time text";
    for (int i = 2; i <= copyCount; ++i) {
      const std::string text = timeTextOf(i);
      EXPECT_EQ(text, first) << run << ": copy " << i;
      if (text != first) break;
    }
    return first;
  }

  TempDir scratch;
};

/// The state letter of a process in /proc (R, S, T for stopped, ...).
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

TEST_P(SignalsWhileStamping, EndsNormallyWithEveryCopyWhole) {
  const SignalCase& c = GetParam();
  std::mt19937 random(std::random_device{}());
  for (int run = 1; run <= c.runs; ++run) {
    resetCopies();
    Launch l;
    l.workDir = scratch.path();
    // The first pass stamps 02:34 PM; half a second later the time text turns 02:35 PM.
    l.fakeTime = "@2026-12-21 14:34:59";
    const auto started = std::chrono::steady_clock::now();
    PtySession s(l);
    std::string what = std::string(c.name) + " run " + std::to_string(run);

    switch (c.act) {
      case Act::terminateAtRandom: {
        // From well after the exec (the start-up loads 3.2 MB) to after the second stamping.
        const int delay = std::uniform_int_distribution<int>(100, 900)(random);
        what += " at " + std::to_string(delay) + " ms";
        std::this_thread::sleep_until(started + Millis(delay));
        s.signal(SIGTERM);
        break;
      }
      case Act::terminateOnceStampingBegan:
        // The first stamping comes before the first output, so nothing waits to be read.
        ASSERT_TRUE(watchStampingBegin("02:34 PM")) << what;
        s.signal(SIGTERM);
        what += ", " + std::to_string(copiesShowing("02:34 PM")) + " copies written just after";
        break;
      case Act::stopAndContinue: {
        ASSERT_TRUE(s.waitFor([&] { return timeTextOf(copyCount) == "02:34 PM"; }, 20s)) << what;
        s.settle(50ms);
        ASSERT_TRUE(watchStampingBegin("02:35 PM")) << what;
        s.signal(SIGSTOP);
        ASSERT_TRUE(s.waitFor([&] { return processState(s.pid()) == 'T'; }, 5s)) << what;
        what += ", stopped with " + std::to_string(copiesShowing("02:35 PM")) + " copies written";
        const std::string during = copy(copyCount);
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(copy(copyCount), during) << what << ": a stopped program wrote";
        s.signal(SIGCONT);
        // The stamping goes on where it stopped and the clock runs again.
        EXPECT_TRUE(s.waitFor([&] { return timeTextOf(copyCount) == "02:35 PM"; }, 20s)) << what;
        EXPECT_TRUE(s.running()) << what;
        s.send("\033x");
        break;
      }
      case Act::hangUp:
        ASSERT_TRUE(s.waitFor([&] { return timeTextOf(copyCount) == "02:34 PM"; }, 20s)) << what;
        s.hangUp();
        std::this_thread::sleep_for(Millis(std::uniform_int_distribution<int>(0, 300)(random)));
        s.signal(SIGHUP);
        break;
    }
    const ExitStatus status = s.waitExit(20s);
    EXPECT_TRUE(status.exited && status.code == 0) << what << ": " << describe(status);
    const std::string timeText = expectOneTimeText(what);
    EXPECT_TRUE(timeText == oldText || timeText == "02:34 PM" || timeText == "02:35 PM")
        << what << ": " << timeText;
    if (c.act != Act::hangUp) {
      EXPECT_TRUE(sameSettings(s.settingsBefore(), s.settingsNow()))
          << what << ": terminal settings differ after the end";
    }
    if (HasFailure()) return;
    std::cout << what << ": status 0, every copy " << timeText << "\n";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignalsWhileStamping,
    ::testing::Values(SignalCase{"SigtermAtRandomMoments", Act::terminateAtRandom, 5},
                      SignalCase{"SigtermOnceAStampingBegan", Act::terminateOnceStampingBegan, 3},
                      SignalCase{"StopAndContinueInAStamping", Act::stopAndContinue, 2},
                      SignalCase{"SighupAfterTheTerminalHasGone", Act::hangUp, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bbstime::e2e
