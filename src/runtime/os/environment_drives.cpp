/*
 * Builds the variable name from the drive letter, its case kept, and reads the environment anew at
 * each call.
 */
#include "runtime/os/environment_drives.h"

#include <cstdlib>

namespace bbstime {

std::optional<std::string> EnvironmentDrives::rootOf(char letter) const {
  const std::string name = std::string("BBSTIME_DRIVE_") + letter;
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace bbstime
