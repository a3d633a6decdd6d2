/// The real file service in a scratch directory that is the current directory while a
/// test runs. Calls pass through a FaultyFileSystem (or a layer derived from it), which
/// changes nothing until a test asks it to fail a call.
#pragma once

#include "runtime/files/file_service.h"
#include "runtime/os/environment_drives.h"
#include "runtime/os/posix_file_system.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace bbstime::testing {

template <class Layer = FaultyFileSystem>
struct ScratchFilesOver {
  TempDir dir;
  ScopedChdir inDir{dir.path()};
  PosixFileSystem realFileSystem;
  Layer fileSystem{realFileSystem};
  EnvironmentDrives drives;
  FileService files{fileSystem, drives};
};

using ScratchFiles = ScratchFilesOver<>;

}  // namespace bbstime::testing
