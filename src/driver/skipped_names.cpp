#include "driver/skipped_names.h"

#include <string>

#include "runtime/shown.h"

namespace bbstime {

ByteString skippedWarning(NameLookup& names, const SkippedName& skipped) {
  return "skipped: " + shown(skipped.name) + " (name " + std::to_string(skipped.place) +
         "): " + names.lookUp(skipped.name).whyNoPlainFile();
}

void warnOfSkippedNames(Diagnostics& log, FileService& files, const Settings& settings) {
  if (!log.writes()) return;
  // Each reason walks its name's path again: one listing of each folder serves them all.
  const KeptListings kept(files.names());
  for (const SkippedName& skipped : settings.skippedNames) {
    log.warn(skippedWarning(files.names(), skipped));
  }
}

}  // namespace bbstime
