/// EnvironmentDrives: the drive map of a run, drive X through the variable
/// BBSTIME_DRIVE_X; unset or empty leaves the drive unmapped.
#pragma once

#include "runtime/files/drive_map.h"

namespace bbstime {

class EnvironmentDrives : public DriveMap {
 public:
  std::optional<std::string> rootOf(char letter) const override;
};

}  // namespace bbstime
