/*
 * Words the warnings for skipped names, looking each kept name up again for its reason, and sends
 * them to the log.
 */
#include "driver/skipped_names.h"

#include <string>

#include "runtime/files/name_lookup.h"
#include "runtime/shown.h"

namespace bbstime {

// Lines follow the order of `settings.skippedNames`; with nothing skipped the result is empty.
std::vector<ByteString> skippedWarnings(NameLookup& names, const Settings& settings) {
  std::vector<ByteString> lines;
  for (const SkippedName& skipped : settings.skippedNames) {
    lines.push_back("skipped: " + shown(skipped.name) + " (name " + std::to_string(skipped.place) +
                    "): " + names.lookUp(skipped.name).whyNoPlainFile());
  }
  if (settings.moreSkipped != 0) {
    lines.push_back("and " + std::to_string(settings.moreSkipped) + " more names skipped");
  }
  return lines;
}

void warnOfSkippedNames(Diagnostics& log, FileService& files, const Settings& settings) {
  // A log that writes nothing spares the folder listings and lookups.
  if (!log.writes()) return;
  // Each reason walks its name's path again: one listing of each folder serves them all.
  const KeptListings kept(files.names());
  for (const ByteString& line : skippedWarnings(files.names(), settings)) log.warn(line);
}

}  // namespace bbstime
