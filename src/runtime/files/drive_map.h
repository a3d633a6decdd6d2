/// DriveMap: the folder a DOS drive letter stands for. Asked at every lookup of a path
/// that names a drive, so a map that reads the environment sees it as it is then.
#pragma once

#include <optional>
#include <string>

namespace bbstime {

class DriveMap {
 public:
  virtual ~DriveMap() = default;
  /// The native folder drive `letter` (A to Z) leads to; nullopt when it is not mapped.
  virtual std::optional<std::string> rootOf(char letter) const = 0;
};

}  // namespace bbstime
