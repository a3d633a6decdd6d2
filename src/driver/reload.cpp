#include "driver/reload.h"

#include <optional>

#include "driver/program_state.h"
#include "driver/services.h"
#include "driver/start_up.h"
#include "runtime/clock.h"
#include "runtime/console/console.h"
#include "runtime/errors.h"
#include "runtime/files/dry_run_file_system.h"
#include "runtime/files/file_service.h"
#include "runtime/files/name_lookup.h"
#include "runtime/service_status.h"
#include "ui/status_screen.h"

namespace bbstime {

namespace {

/// The line a reload is refused with: the failure's or the mismatch's, if either.
std::optional<ByteString> refusalOf(const std::optional<RaisedError>& failure,
                                    const StartUpSet& set) {
  if (failure) return errorDiagnosticText(*failure);
  if (set.mismatch) return mismatchText(*set.mismatch);
  return std::nullopt;
}

/// The new set loaded, and what its start would do tried, on a dry run.
std::optional<ByteString> loadAndTry(Services& services, StartUpSet& set) {
  DryRunFiles dryRun(services.files.fileSystem(), services.files.process());
  const std::optional<RaisedError> failure = failureOf([&] {
    const KeptListings keptListings(dryRun.files().names());
    loadSet(dryRun.files(), set, services.signals);
    if (!set.mismatch) tryStart(dryRun.files(), set);
  });
  return refusalOf(failure, set);
}

/// What the start of the tried set creates, done; a failure now is a file that changed
/// since the trial.
std::optional<ByteString> createForReal(Services& services, StartUpSet& set) {
  const std::optional<RaisedError> failure = failureOf([&] {
    const KeptListings keptListings(services.files.names());
    createWhatAStartCreates(services.files, set);
  });
  // What a failure left open; the clock loop holds no file between passes.
  closeFilesQuietly(services.files);
  return refusalOf(failure, set);
}

}  // namespace

void reloadSet(ProgramState& state, Services& services) {
  ServiceStatus& status = services.status;
  status.reloading();
  services.clock.rereadZone();
  StartUpSet fresh;
  std::optional<ByteString> refusal = loadAndTry(services, fresh);
  if (!refusal) refusal = createForReal(services, fresh);
  if (refusal) {
    const ByteString line = *refusal + "; " + reloadRefusedText;
    services.log.write(line);
    status.status(line);
  } else {
    Console& console = services.console;
    console.resetConsole();
    console.clearScreen();
    drawStatusScreen(console, fresh.settings);
    adoptSet(state, services, std::move(fresh));
  }
  status.ready();
}

}  // namespace bbstime
