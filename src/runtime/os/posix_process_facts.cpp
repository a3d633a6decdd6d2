/*
 * Looks up drive roots and the file-size limit afresh on each call, while the privilege answer is
 * fixed at construction.
 */
#include "runtime/os/posix_process_facts.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

namespace bbstime {

PosixProcessFacts::PosixProcessFacts() : root_(::geteuid() == 0) {}

std::optional<std::string> PosixProcessFacts::rootOf(char letter) const {
  const std::string name = std::string("BBSTIME_DRIVE_") + letter;
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::int64_t> PosixProcessFacts::fileSizeLimit() const {
  struct rlimit limit {};
  // A failed query counts as no limit; otherwise the soft limit, the one the kernel enforces, is
  // reported.
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(limit.rlim_cur);
}

}  // namespace bbstime
