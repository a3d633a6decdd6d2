/// OpenFile: the file table's entry for an open file, shared by the two parts of the
/// file room that work on one (the table, file_service.cpp, and the copy writes). Not
/// for use outside runtime/files/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/byte_string.h"
#include "runtime/files/file_service.h"
#include "runtime/files/file_system.h"

namespace bbstime {

struct OpenFile {
  bool inUse = false;
  std::uint64_t openedAt = 0;  // orders the open files, newest highest
  FileNumber number = 0;
  ByteString path;  // as the caller named it, for the log line of a failure
  int handle = -1;  // -1 for a device with no descriptor behind it
  FileMode mode = FileMode::Binary;
  OpenAccess access = OpenAccess::readWrite;
  int recordLength = 1;
  bool device = false;
  bool deviceKnown = false;  // asked of the system only when first needed
  std::vector<char> buffer;  // Input only: the stretch read last
  std::size_t held = 0;
  std::size_t next = 0;
  bool exhausted = false;
  FinalLink link = FinalLink::follow;
  /// Opened read-only: the errno that refused it read-write.
  int readWriteRefusal = 0;
};

}  // namespace bbstime
