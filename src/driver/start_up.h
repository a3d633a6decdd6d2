/// The start-up sequence, the same for a run, for --check and for a reload: TIME.INI,
/// every template, the length check and, where the lengths agree, the LOGIN.SCR probe,
/// over whatever file service it is given. A failure raises; a length mismatch is no
/// failure but an answer, returned for the caller to act on.
#pragma once

#include <functional>
#include <optional>

#include "config/settings.h"
#include "runtime/files/file_service.h"
#include "screens/templates.h"

namespace bbstime {

/// How far the sequence came: each step done leaves its part of the set filled in.
enum class StartUpStep { none, settingsRead, templatesLoaded, lengthsChecked, loginProbed };

struct StartUpSet {
  Settings settings;
  TemplateSet templates;
  /// The first copy whose length differs from its template's; then nothing is probed.
  std::optional<SizeMismatch> mismatch;
  StartUpStep reached = StartUpStep::none;
};

/// Runs the sequence into `set`, which keeps what the steps before a failure found.
/// `lengthsAgree`, when given, is called once the lengths agree and before LOGIN.SCR is
/// probed (a run draws its status screen there). Directory listings are kept meanwhile.
void runStartUp(FileService& files, StartUpSet& set,
                const std::function<void(const StartUpSet&)>& lengthsAgree = {});

}  // namespace bbstime
