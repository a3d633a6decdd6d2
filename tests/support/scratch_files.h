/// The real file service in a scratch directory that is the current directory while a
/// test runs. Calls pass through a FaultyFileSystem (or a layer derived from it), which
/// changes nothing until a test asks it to fail a call.
#pragma once

#include <optional>

#include "runtime/files/file_service.h"
#include "runtime/os/posix_file_system.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace bbstime::testing {

/// The real process facts, but for a file-size limit a test may set in their place (the
/// real one still applies to the writes), and a count of the times it was asked.
class TestProcessFacts : public PosixProcessFacts {
 public:
  void setFileSizeLimit(std::optional<std::int64_t> limit) { limit_ = limit; }
  std::optional<std::int64_t> fileSizeLimit() const override {
    ++limitAsked_;
    return limit_ ? *limit_ : PosixProcessFacts::fileSizeLimit();
  }
  int limitAsked() const { return limitAsked_; }

 private:
  std::optional<std::optional<std::int64_t>> limit_;
  mutable int limitAsked_ = 0;
};

template <class Layer = FaultyFileSystem>
struct ScratchFilesOver {
  TempDir dir;
  ScopedChdir inDir{dir.path()};
  PosixFileSystem realFileSystem;
  Layer fileSystem{realFileSystem};
  TestProcessFacts process;
  FileService files{fileSystem, process};
};

using ScratchFiles = ScratchFilesOver<>;

}  // namespace bbstime::testing
