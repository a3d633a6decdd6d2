/*
 * Takes one StartUpSet through loading, a trial or real creation of files, and adoption into
 * ProgramState. loadSet fills the set the other steps read, so it comes first; tryStart and
 * createWhatAStartCreates work from its settings and templates, and adoptSet moves both out, so it
 * comes last.
 */
#include "driver/start_up.h"

#include <string>

#include "config/time_ini.h"
#include "driver/program_state.h"
#include "driver/schedule.h"
#include "driver/services.h"
#include "runtime/errors.h"
#include "runtime/files/name_lookup.h"
#include "screens/stamping.h"

namespace bbstime {

void loadSet(FileService& files, StartUpSet& set, const SignalRequests& signals) {
  set.settings = readSettings(files, signals);
  // Recorded only once the read has returned: if a later step raises, `reached` still names the
  // last one that finished.
  set.reached = StartUpStep::settingsRead;
  set.templates = loadTemplates(files, set.settings, signals);
  set.reached = StartUpStep::templatesLoaded;
  signals.endIfStopAsked();
  set.mismatch = checkSizes(files, set.settings, set.templates);
}

void tryStart(FileService& dryRun, StartUpSet& set) {
  probeLoginFile(dryRun);
  set.reached = StartUpStep::loginProbed;
  // The trial's own: what its writes learn is of the dry run's files.
  StampedCopies copies = stampedCopies(set.settings, set.templates);
  stampAll(placeholderText, set.templates, copies, dryRun);
}

void createWhatAStartCreates(FileService& files, StartUpSet& set) {
  // Replaces the answer loadSet stored, so the lengths as they are now decide whether LOGIN.SCR is
  // probed.
  set.mismatch = checkSizes(files, set.settings, set.templates);
  if (!set.mismatch) probeLoginFile(files);
}

void adoptSet(ProgramState& state, Services& services, StartUpSet&& set) {
  state.settings = std::move(set.settings);
  state.templates = std::move(set.templates);
  // Built from the state's members, since the set's own were moved from just above.
  state.copies = stampedCopies(state.settings, state.templates);
  state.schedule = scheduleOf(state.settings);
  state.firstPass = true;
  state.lastStamped.clear();
  warnOfSkippedNames(services.log, services.files, state.settings);
}

std::vector<ByteString> skippedWarnings(NameLookup& names, const Settings& settings) {
  std::vector<ByteString> lines;
  for (const SkippedName& skipped : settings.skippedNames) {
    lines.push_back("skipped: " + shown(skipped.name) + " (name " + std::to_string(skipped.place) +
                    "): " + names.lookUp(skipped.name).whyNoPlainFile());
  }
  // With 0 there is no closing line, so settings that skipped nothing give an empty list.
  if (settings.moreSkipped != 0) {
    lines.push_back("and " + std::to_string(settings.moreSkipped) + " more names skipped");
  }
  return lines;
}

void warnOfSkippedNames(Diagnostics& log, FileService& files, const Settings& settings) {
  // Leaves before any name is looked up, as the reasons serve only the log lines.
  if (!log.writes()) return;
  // Each reason walks its name's path again: one listing of each folder serves them all.
  const KeptListings kept(files.names());
  for (const ByteString& line : skippedWarnings(files.names(), settings)) log.warn(line);
}

void closeFilesQuietly(FileService& files) {
  // A failure here has nowhere to go: the run is ending, or already failed.
  (void)failureOf([&] { files.closeAllFiles(); });
}

}  // namespace bbstime
