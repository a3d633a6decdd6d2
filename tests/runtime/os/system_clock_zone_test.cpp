// The host's time zone followed by the real SystemClock while it runs: another zone
// file over /etc/localtime, in a private mount namespace of a child process so the
// host's own file is never touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/os/system_clock.h"
#include "support/temp_dir.h"
#include "support/zone_file.h"

namespace bbstime {
namespace {

constexpr int skipped = 77;

/// The local time of the reading less its UTC time, in minutes, 0-1439.
int offsetMinutes(const ClockReading& reading) {
  const std::int64_t utcMinute = reading.systemTime / 1'000'000'000 / 60 % 1440;
  const std::int64_t local = reading.hour * 60 + reading.minute;
  return static_cast<int>(((local - utcMinute) % 1440 + 1440) % 1440);
}

constexpr int plusNine = 9 * 60;
constexpr int minusThreeThirty = 1440 - 210;
constexpr int plusFive = 5 * 60;

/// Writes `why` for the parent and ends the child.
[[noreturn]] void finish(int report, int status, const std::string& why = {}) {
  [[maybe_unused]] const ssize_t written = write(report, why.data(), why.size());
  _exit(status);
}

bool bindOver(const std::string& file, const char* target) {
  return mount(file.c_str(), target, nullptr, MS_BIND, nullptr) == 0;
}

void expectOffset(int report, SystemClock& clock, int minutes, const std::string& after) {
  const int seen = offsetMinutes(clock.now());
  if (seen != minutes) {
    finish(report, 1,
           after + ": offset " + std::to_string(seen) + " min, not " + std::to_string(minutes));
  }
}

void replaceFile(int report, const std::string& path, const std::string& content) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()) ||
      close(fd) != 0) {
    finish(report, 1, "cannot write " + path);
  }
}

/// The child's whole run; ends it with 0 when every reading took the zone it should.
[[noreturn]] void followZones(int report, const testing::TempDir& dir) {
  if (unshare(CLONE_NEWNS) != 0) finish(report, skipped, "unshare(CLONE_NEWNS) refused");
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    finish(report, skipped, "mount namespace cannot be made private");
  }
  const std::string nineEast = (dir / "nine").string();
  const std::string threeThirtyWest = (dir / "minus").string();
  dir.write("nine", testing::fixedZoneFile(9 * 3600, "NIN"));
  dir.write("minus", testing::fixedZoneFile(-(3 * 3600 + 1800), "MIN"));
  struct stat host {};
  if (stat("/etc/localtime", &host) != 0) finish(report, skipped, "no /etc/localtime to cover");
  if (!bindOver(nineEast, "/etc/localtime")) finish(report, skipped, "bind mount refused");

  unsetenv("TZ");
  {
    SystemClock clock;
    expectOffset(report, clock, plusNine, "first reading");
    expectOffset(report, clock, plusNine, "second reading");
    if (!bindOver(threeThirtyWest, "/etc/localtime"))
      finish(report, 1, "second bind mount refused");
    expectOffset(report, clock, minusThreeThirty, "another zone mounted over it");
    if (umount("/etc/localtime") != 0) finish(report, 1, "umount refused");
    expectOffset(report, clock, plusNine, "that zone unmounted");
    clock.rereadZone();
    expectOffset(report, clock, plusNine, "a forced re-read");
  }

  // TZ set: the zone stays as set, whatever happens to the file.
  setenv("TZ", "FIV-5", 1);
  {
    SystemClock clock;
    expectOffset(report, clock, plusFive, "TZ set");
    if (!bindOver(threeThirtyWest, "/etc/localtime")) finish(report, 1, "bind mount refused");
    clock.rereadZone();
    expectOffset(report, clock, plusFive, "TZ set, another zone mounted");
    umount("/etc/localtime");
  }
  unsetenv("TZ");

  // As a zone tool changes it: a link put in place by rename, then a file rewritten in
  // place (same inode, same size).
  if (mount("tmpfs", "/etc", "tmpfs", 0, nullptr) != 0) finish(report, 1, "tmpfs refused");
  if (symlink(nineEast.c_str(), "/etc/localtime") != 0) finish(report, 1, "symlink failed");
  {
    SystemClock clock;
    expectOffset(report, clock, plusNine, "link to a zone");
    if (symlink(threeThirtyWest.c_str(), "/etc/localtime.new") != 0 ||
        rename("/etc/localtime.new", "/etc/localtime") != 0) {
      finish(report, 1, "cannot re-point the link");
    }
    expectOffset(report, clock, minusThreeThirty, "link re-pointed");
    unlink("/etc/localtime");
    replaceFile(report, "/etc/localtime", testing::fixedZoneFile(9 * 3600, "NIN"));
    expectOffset(report, clock, plusNine, "a plain file");
    // Past the file system's timestamp grain, so the rewrite shows in the file's time.
    usleep(20'000);
    replaceFile(report, "/etc/localtime", testing::fixedZoneFile(-(3 * 3600 + 1800), "MIN"));
    expectOffset(report, clock, minusThreeThirty, "the file rewritten in place");
  }
  finish(report, 0);
}

TEST(SystemClockZone, TheNextReadingTakesTheHostsNewZone) {
  const testing::TempDir dir;
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    followZones(pipeFds[1], dir);
  }
  close(pipeFds[1]);
  std::string why;
  char buffer[256];
  for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    why.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << why;
  if (WEXITSTATUS(status) == skipped) GTEST_SKIP() << why;
  EXPECT_EQ(WEXITSTATUS(status), 0) << why;
}

}  // namespace
}  // namespace bbstime
