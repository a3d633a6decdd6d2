/*
 * Replaces the running set in stages: a load and a trial on dry-run files, the creation on the
 * real ones, then the adoption. `failure` and `fresh.mismatch` carry the outcome from stage to
 * stage, and `state` is touched only in the last one. The zone is reread before all of them and is
 * not put back after a refusal.
 */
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
#include "ui/drawing.h"

namespace bbstime {

void reloadSet(ProgramState& state, Services& services) {
  ServiceStatus& status = services.status;
  status.reloading();
  services.clock.rereadZone();
  StartUpSet fresh;
  std::optional<RaisedError> failure;
  {
    DryRunFiles dryRun(services.files.fileSystem(), services.files.process());
    failure = failureOf([&] {
      const KeptListings keptListings(dryRun.files.names());
      loadSet(dryRun.files, fresh, services.signals);
      if (!fresh.mismatch) tryStart(dryRun.files, fresh);
    });
  }
  // Made for real only after the trial passed; a failure now is a file changed since.
  if (!failure && !fresh.mismatch) {
    // `failure` is known to be empty here, so assigning it loses no earlier error, and one raised
    // now leads to the same refusal below.
    failure = failureOf([&] {
      const KeptListings keptListings(services.files.names());
      createWhatAStartCreates(services.files, fresh);
    });
    // What a failure left open; the clock loop holds no file between passes.
    closeFilesQuietly(services.files);
  }
  if (failure || fresh.mismatch) {
    const ByteString why = failure ? errorDiagnosticText(*failure) : mismatchText(*fresh.mismatch);
    const ByteString line = why + "; reload refused, the old set stays";
    services.log.write(line);
    status.status(line);
  } else {
    Console& console = services.console;
    console.resetConsole();
    console.clearScreen();
    drawStatusScreen(console, fresh.settings);
    // Comes last because `fresh` is moved from here, and the status screen is drawn from its
    // settings.
    adoptSet(state, services, std::move(fresh));
  }
  status.ready();
}

}  // namespace bbstime
