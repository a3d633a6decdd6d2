#include "driver/start_up.h"

#include "config/time_ini.h"
#include "runtime/errors.h"
#include "runtime/files/dry_run_file_system.h"
#include "screens/stamping.h"

namespace bbstime {

void runStartUp(FileService& files, StartUpSet& set,
                const std::function<void(const StartUpSet&)>& lengthsAgree,
                const SignalRequests& signals) {
  // Every listed name is looked up in the same folders: one listing of each serves all.
  const KeptListings keptListings(files.names());
  set.settings = readSettings(files, signals);
  set.reached = StartUpStep::settingsRead;
  set.templates = loadTemplates(files, set.settings, signals);
  set.reached = StartUpStep::templatesLoaded;
  SizeMismatch mismatch;
  signals.endIfStopAsked();
  if (checkSizes(files, set.settings, set.templates, &mismatch) != 0) set.mismatch = mismatch;
  set.reached = StartUpStep::lengthsChecked;
  if (set.mismatch) return;
  if (lengthsAgree) lengthsAgree(set);
  probeLoginFile(files);
  set.reached = StartUpStep::loginProbed;
}

void tryStartUp(FileService& dryRunFiles, StartUpSet& set, const SignalRequests& signals) {
  runStartUp(dryRunFiles, set, {}, signals);
  if (set.mismatch) return;
  stampAll(placeholderText, set.settings, set.templates, dryRunFiles);
  set.reached = StartUpStep::firstStampingTried;
}

void closeFilesQuietly(FileService& files) {
  try {
    files.closeAllFiles();
  } catch (const RaisedError&) {
  }
}

std::optional<ByteString> startUpRefusal(FileService& files, StartUpSet& set,
                                         const SignalRequests& signals) {
  DryRunFileSystem dryRun(files.fileSystem());
  FileService dryRunFiles(dryRun, files.process());
  // Closed however the trial ends, the normal end too.
  struct Closer {
    FileService& files;
    ~Closer() { closeFilesQuietly(files); }
  } closer{dryRunFiles};
  const std::optional<RaisedError> failure =
      failureOf([&] { tryStartUp(dryRunFiles, set, signals); });
  if (failure) return errorDiagnosticText(*failure);
  if (set.mismatch) return mismatchText(*set.mismatch);
  return std::nullopt;
}

}  // namespace bbstime
