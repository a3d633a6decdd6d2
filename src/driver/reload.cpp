#include "driver/reload.h"

#include <optional>

#include "driver/skipped_names.h"
#include "driver/start_up.h"
#include "runtime/clock.h"
#include "runtime/console/console.h"
#include "runtime/errors.h"
#include "runtime/files/file_service.h"
#include "runtime/service_status.h"
#include "ui/status_screen.h"

namespace bbstime {

namespace {

void redrawStatusScreen(Console& console, const Settings& settings) {
  console.resetConsole();
  console.clearScreen();
  drawStatusScreen(console, settings);
}

/// The new set for real, after its trial passed; the failure's line when even so it
/// fails (a file changed between the two). `drawn` tells whether its screen was drawn.
std::optional<ByteString> loadForReal(Services& services, StartUpSet& fresh, bool& drawn) {
  const std::optional<RaisedError> failure = failureOf([&] {
    runStartUp(
        services.files, fresh,
        [&](const StartUpSet& agreed) {
          redrawStatusScreen(services.console, agreed.settings);
          drawn = true;
        },
        services.signals);
  });
  // What a failed start-up left open; the clock loop holds no file between passes.
  closeFilesQuietly(services.files);
  if (failure) return errorDiagnosticText(*failure);
  if (fresh.mismatch) return mismatchText(*fresh.mismatch);
  return std::nullopt;
}

}  // namespace

void reloadSet(ProgramState& state, Services& services) {
  ServiceStatus& status = services.status;
  status.reloading();
  services.clock.rereadZone();
  StartUpSet trial;
  std::optional<ByteString> refusal = startUpRefusal(services.files, trial, services.signals);
  if (!refusal) {
    StartUpSet fresh;
    bool drawn = false;
    refusal = loadForReal(services, fresh, drawn);
    if (!refusal) {
      state.settings = std::move(fresh.settings);
      state.templates = std::move(fresh.templates);
      state.schedule = scheduleOf(state.settings);
      // Stamped at once, as a first pass stamps.
      state.firstPass = true;
      state.lastStamped.clear();
      warnOfSkippedNames(services.log, services.files, state.settings);
    } else if (drawn) {
      redrawStatusScreen(services.console, state.settings);
      if (!state.lastStamped.empty()) drawStampedTime(services.console, state.lastStamped);
    }
  }
  if (refusal) {
    const ByteString line = *refusal + "; " + reloadRefusedText;
    services.log.write(line);
    status.status(line);
  }
  status.ready();
}

}  // namespace bbstime
