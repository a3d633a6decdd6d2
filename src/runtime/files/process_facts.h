/// ProcessFacts: what the process's surroundings, not its files, say to the file room:
/// the folder each DOS drive letter stands for, the file-size limit and whether it runs
/// as root. Asked at each use, so a fact that can change is seen as it is then.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bbstime {

class ProcessFacts {
 public:
  virtual ~ProcessFacts() = default;
  /// The native folder drive `letter` (A to Z) leads to; nullopt when it is not mapped.
  virtual std::optional<std::string> rootOf(char letter) const = 0;
  /// The soft file-size limit: no write may end past it; nullopt when there is none.
  virtual std::optional<std::int64_t> fileSizeLimit() const = 0;
  /// Whether the process runs as root, whom no file's permissions bound.
  virtual bool privileged() const = 0;
};

}  // namespace bbstime
