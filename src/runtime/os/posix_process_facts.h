/// PosixProcessFacts: the process facts of a run. Drive X is the variable
/// BBSTIME_DRIVE_X (unset or empty leaves it unmapped), the file-size limit is
/// RLIMIT_FSIZE, and root is asked once, when it is made: the program never changes its
/// user.
#pragma once

#include "runtime/files/process_facts.h"

namespace bbstime {

class PosixProcessFacts : public ProcessFacts {
 public:
  PosixProcessFacts();
  std::optional<std::string> rootOf(char letter) const override;
  std::optional<std::int64_t> fileSizeLimit() const override;
  bool privileged() const override { return root_; }

 private:
  bool root_;
};

}  // namespace bbstime
