#include "driver/start_up.h"

#include <new>

#include "config/time_ini.h"
#include "runtime/errors.h"
#include "runtime/files/dry_run_file_system.h"
#include "screens/stamping.h"

namespace bbstime {

void runStartUp(FileService& files, StartUpSet& set,
                const std::function<void(const StartUpSet&)>& lengthsAgree,
                const StopRequest& stop) {
  // Every listed name is looked up in the same folders: one listing of each serves all.
  const KeptListings keptListings(files);
  set.settings = readSettings(files, stop);
  set.reached = StartUpStep::settingsRead;
  set.templates = loadTemplates(files, set.settings, stop);
  set.reached = StartUpStep::templatesLoaded;
  SizeMismatch mismatch;
  stop.endIfRequested();
  if (checkSizes(files, set.settings, set.templates, &mismatch) != 0) set.mismatch = mismatch;
  set.reached = StartUpStep::lengthsChecked;
  if (set.mismatch) return;
  if (lengthsAgree) lengthsAgree(set);
  probeLoginFile(files);
  set.reached = StartUpStep::loginProbed;
}

void tryStartUp(FileService& dryRunFiles, StartUpSet& set, const StopRequest& stop) {
  runStartUp(dryRunFiles, set, {}, stop);
  if (set.mismatch) return;
  stampAll(placeholderText, set.settings, set.templates, dryRunFiles);
  set.reached = StartUpStep::firstStampingTried;
}

std::optional<ByteString> failureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const RaisedError& raised) {
    return errorDiagnosticText(raised);
  } catch (const std::bad_alloc&) {
    return errorDiagnosticText(RaisedError(error::outOfMemory, 0));
  }
  return std::nullopt;
}

void closeFilesQuietly(FileService& files) {
  try {
    files.closeAllFiles();
  } catch (const RaisedError&) {
  }
}

std::optional<ByteString> startUpRefusal(FileService& files, StartUpSet& set,
                                         const StopRequest& stop) {
  DryRunFileSystem dryRun(files.fileSystem());
  FileService dryRunFiles(dryRun, files.process());
  // Closed however the trial ends, the normal end too.
  struct Closer {
    FileService& files;
    ~Closer() { closeFilesQuietly(files); }
  } closer{dryRunFiles};
  std::optional<ByteString> refusal = failureOf([&] { tryStartUp(dryRunFiles, set, stop); });
  if (!refusal && set.mismatch) refusal = mismatchText(*set.mismatch);
  return refusal;
}

}  // namespace bbstime
