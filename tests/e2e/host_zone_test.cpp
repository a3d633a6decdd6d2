// The real program on the host's zone (no TZ) while /etc/localtime changes under it:
// the next pass shows and stamps the new zone's time. The change is made in a private
// mount namespace of the test process, which the program inherits; the host's own
// file is never touched.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <string>

#include "e2e/harness.h"
#include "support/zone_file.h"

namespace bbstime::e2e {
namespace {

const std::string welcome = "Our local time is 00:00 XX.\r\n";

/// /etc/localtime covered by `file` in this process's own mount namespace, made on
/// first use; false (with the reason) where the system refuses it.
bool coverHostZone(const std::string& file, std::string& why) {
  static bool ownNamespace = false;
  if (!ownNamespace) {
    if (unshare(CLONE_NEWNS) != 0) return why = "unshare(CLONE_NEWNS) refused", false;
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return why = "the mount namespace cannot be made private", false;
    }
    ownNamespace = true;
  }
  struct stat host {};
  if (stat("/etc/localtime", &host) != 0) return why = "no /etc/localtime to cover", false;
  if (mount(file.c_str(), "/etc/localtime", nullptr, MS_BIND, nullptr) != 0) {
    return why = "bind mount refused", false;
  }
  return true;
}

void uncoverHostZone() {
  while (umount2("/etc/localtime", MNT_DETACH) == 0) {
  }
}

class HostZone : public ::testing::TestWithParam<const char*> {};

// Every interval: the new offset is a clock event, which stamps at once.
TEST_P(HostZone, AChangedZoneIsOnTheScreenAndInTheCopiesAtTheNextPass) {
  TempDir scratch;
  scratch.write("TIME.INI", timeIni("STAMPED\\", "Standard", GetParam(), {"WELCOME.SCR"}));
  scratch.write("WELCOME.SCR", welcome);
  scratch.write("STAMPED/WELCOME.SCR", welcome);
  scratch.write("nine", testing::fixedZoneFile(9 * 3600, "NIN"));
  scratch.write("minus", testing::fixedZoneFile(-(3 * 3600 + 1800), "MIN"));
  std::string why;
  if (!coverHostZone((scratch / "nine").string(), why)) GTEST_SKIP() << why;

  Launch l;
  l.workDir = scratch.path();
  // faketime reads its start in the zone the program starts in: 05:34:55 UTC.
  l.fakeTime = "@2026-12-21 14:34:55";
  l.hostZone = true;
  PtySession s(l);
  const auto copyShows = [&](const std::string& timeText) {
    return scratch.read("STAMPED/WELCOME.SCR") == stamped(welcome, timeText);
  };
  const bool started = s.waitFor(
      [&] { return s.text(17, 30, 50) == "Actual Time: 02:34 PM" && copyShows("02:34 PM"); });
  if (started) {
    // The zone changes while the program waits for the minute to turn.
    ASSERT_TRUE(coverHostZone((scratch / "minus").string(), why)) << why;
    EXPECT_TRUE(s.waitFor(
        [&] {
          return s.text(17, 30, 50) == "Actual Time: 02:05 AM" &&
                 s.text(18, 30, 50) == "Screen Time: 02:05 AM" && copyShows("02:05 AM");
        },
        20s))
        << screenDump(s) << "copy: " << scratch.read("STAMPED/WELCOME.SCR").value_or("-");
  }
  uncoverHostZone();
  ASSERT_TRUE(started) << screenDump(s);
  s.send("\033x");
  const ExitStatus status = s.waitExit();
  EXPECT_TRUE(status.exited && status.code == 0) << describe(status);
}

INSTANTIATE_TEST_SUITE_P(Intervals, HostZone, ::testing::Values("One", "Ten"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace bbstime::e2e
