/// The start-up sequence, the same for a run, for --check and for a reload: TIME.INI,
/// every template, the length check and, where the lengths agree, the LOGIN.SCR probe,
/// over whatever file service it is given. A failure raises; a length mismatch is no
/// failure but an answer, returned for the caller to act on.
#pragma once

#include <functional>
#include <optional>

#include "config/settings.h"
#include "runtime/files/file_service.h"
#include "runtime/signal_requests.h"
#include "screens/templates.h"

namespace bbstime {

/// How far the sequence came: each step done leaves its part of the set filled in.
enum class StartUpStep {
  none,
  settingsRead,
  templatesLoaded,
  lengthsChecked,
  loginProbed,
  firstStampingTried
};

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
/// A stop asked of `signals` is looked at between the items of TIME.INI and between templates.
void runStartUp(FileService& files, StartUpSet& set,
                const std::function<void(const StartUpSet&)>& lengthsAgree = {},
                const SignalRequests& signals = {});
/// A start as far as its first stamping, for a dry run's file service (--check, the
/// trial of a reload): runStartUp and, where the lengths agree, every copy written with
/// the placeholder itself, so a copy the start could not write raises as the first pass
/// would, at the same place.
void tryStartUp(FileService& dryRunFiles, StartUpSet& set, const SignalRequests& signals = {});
/// tryStartUp on a dry run of `files`' own file system, which changes nothing on disk:
/// the diagnostic line of the failure, of the mismatch, or nullopt when a start would
/// reach its clock loop. Its files are closed whatever happens. The normal end
/// (ProgramEnd, a stop asked for meanwhile) is not caught.
std::optional<ByteString> startUpRefusal(FileService& files, StartUpSet& set,
                                         const SignalRequests& signals = {});
/// Closes every file `files` holds open; a failure stops the closing and is not reported
/// (what ends, or what a failed start-up left open).
void closeFilesQuietly(FileService& files);

}  // namespace bbstime
