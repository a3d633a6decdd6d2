// The TIME.INI reader over any bytes, on an in-memory tree of plain files, directories,
// a device, a FIFO and a hidden file. Whatever the bytes: at most 100 names, each upper
// case and naming a plain file, nothing left open, and no error but those the reader
// itself raises (no item left, an item too long).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/time_ini.h"
#include "fuzz/fuzz_support.h"
#include "runtime/files/name_lookup.h"
#include "support/memory_file_system.h"
#include "support/open_files.h"

namespace bbstime {
namespace {

void plantTree(testing::MemoryFileSystem& memory) {
  for (const char* name : {"A.SCR", "B.SCR", "c.scr", "Mixed.Ans", "NODOT", "SUB/INNER.SCR",
                           "DIR.SCR/X.SCR", "DRIVE/ROOT.SCR", ".HIDDEN.SCR"}) {
    memory.addFile(name, "x");
  }
  memory.addSpecial("DEV.SCR", FileStatus::Kind::characterDevice);
  memory.addSpecial("PIPE.SCR", FileStatus::Kind::other);
  memory.mapDrive('D', "DRIVE");
}

/// Whether a listed name with no directory part names a plain file of the root.
bool namesRootPlainFile(testing::MemoryFileSystem& memory, const ByteString& name) {
  const auto listing = memory.listDirectory("");
  if (!listing.ok()) return false;
  for (const ListedEntry& listed : listing.value) {
    const std::string& entry = listed.name;
    if (entry.starts_with('.') || !fuzz::dosPatternFits(name, entry)) continue;
    const auto status = memory.stat(entry);
    if (status.ok() && status.value.kind == FileStatus::Kind::regular) return true;
  }
  return false;
}

}  // namespace
}  // namespace bbstime

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bbstime;
  // The reader opens TIME.INI for reading only, so one tree serves every run.
  static testing::MemoryFileSystem& memory = *[] {
    auto* tree = new testing::MemoryFileSystem;
    plantTree(*tree);
    return tree;
  }();
  memory.addFile("TIME.INI", std::string(reinterpret_cast<const char*>(data), size));
  FileService files(memory, memory);
  try {
    const KeptListings keptListings(files.names());  // as start-up reads it
    const Settings settings = readSettings(files);
    FUZZ_CHECK(settings.templateNames.size() <= static_cast<std::size_t>(maxTemplateNames));
    FUZZ_CHECK(upperCase(settings.timeFormat) == settings.timeFormat);
    FUZZ_CHECK(upperCase(settings.interval) == settings.interval);
    for (const ByteString& name : settings.templateNames) {
      FUZZ_CHECK(upperCase(name) == name);
      FUZZ_CHECK(name != "[END]");
      if (name.find_first_of("\\/:") == ByteString::npos) {
        FUZZ_CHECK(namesRootPlainFile(memory, name));
      }
    }
    FUZZ_CHECK(!testing::isOpen(files, 1));
    FUZZ_CHECK(memory.openDescriptors() == 0);
  } catch (const RaisedError& raised) {
    FUZZ_CHECK(raised.code() == error::noItemLeft || raised.code() == error::textTooLong);
    files.closeAllFiles();
    FUZZ_CHECK(memory.openDescriptors() == 0);
  }
  return 0;
}
