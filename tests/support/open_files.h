/// What a test can see of the file table without an entry point of its own: a number is
/// open exactly while the table tells the path it was opened under.
#pragma once

#include "runtime/files/file_service.h"

namespace bbstime::testing {

inline bool isOpen(const FileService& files, FileNumber number) {
  return !files.pathOf(number).empty();
}

}  // namespace bbstime::testing
