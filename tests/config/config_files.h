/// A real file service in a scratch directory that is the current directory while the
/// test runs; shared by the TIME.INI reader tests.
#pragma once

#include <string>

#include "runtime/errors.h"
#include "runtime/files/file_service.h"
#include "runtime/os/posix_file_system.h"
#include "support/raised.h"
#include "support/temp_dir.h"

namespace bbstime::testing {

struct ConfigFiles {
  TempDir dir;
  ScopedChdir inside{dir.path()};
  PosixFileSystem fileSystem;
  FileService files{fileSystem};
};

}  // namespace bbstime::testing
