/// The start-up of a set, the same for a run, for --check and for a reload: the set is
/// loaded once (TIME.INI, every template, the length check), what a start creates is
/// tried on a dry run where it must not happen yet, then done, and the set is adopted.
/// A failure raises; a length mismatch is no failure but an answer, kept in the set for
/// the caller to act on. Drawing is the caller's, and so is keeping the directory
/// listings while the steps run (KeptListings): every name is looked up in the same few
/// folders. The warnings of a start for the names TIME.INI lists that match no plain
/// file are here too, which --check prints and a start or a reload writes to its log.
#pragma once

#include <optional>
#include <vector>

#include "config/settings.h"
#include "runtime/byte_string.h"
#include "runtime/diagnostics.h"
#include "runtime/files/file_service.h"
#include "runtime/signal_requests.h"
#include "screens/templates.h"

namespace bbstime {

struct ProgramState;
struct Services;

/// How far the start-up came, as --check tells it: each step done leaves its part of the
/// set filled in.
enum class StartUpStep { none, settingsRead, templatesLoaded, loginProbed };

struct StartUpSet {
  Settings settings;
  TemplateSet templates;
  /// The first copy whose length differs from its template's; then nothing is probed.
  std::optional<SizeMismatch> mismatch;
  StartUpStep reached = StartUpStep::none;
};

/// Loads a set into `set`, which keeps what the steps before a failure found: TIME.INI
/// and every template read once, each copy's length compared with its template's.
/// Through a dry run (--check, a reload) it touches nothing; through the real files (a
/// start) a missing copy is created, empty, up to the first mismatch, as a start does
/// whatever follows. A stop asked of `signals` is looked at between the items of
/// TIME.INI and between templates.
void loadSet(FileService& files, StartUpSet& set, const SignalRequests& signals);
/// What a start of a loaded set whose lengths agree does before its clock loop, tried on
/// `dryRun`: LOGIN.SCR probed, every copy written with the placeholder itself; raises as
/// that start would, at the same place. What the trial's stamping learns of the copies
/// is forgotten: it wrote nothing.
void tryStart(FileService& dryRun, StartUpSet& set);
/// What a start of a loaded set creates, done on the real `files`: each missing copy
/// made empty (a copy changed since the load may now differ: then `set.mismatch` says
/// so and nothing more is made), then LOGIN.SCR.
void createWhatAStartCreates(FileService& files, StartUpSet& set);
/// The set becomes the program's, for a start and a reload alike: its settings and
/// templates, the schedule decided from them once, a first pass next (which stamps
/// every copy at once), and a warning line for each name it skipped.
void adoptSet(ProgramState& state, Services& services, StartUpSet&& set);
/// The warnings of `settings`' skipped names, the reasons as `names` finds them now: each
/// kept one with its place and why it matched none ("skipped: GOODBY.SCR (name 4): no
/// such file"), then one line for those only counted ("and 12 more names skipped"); at
/// most maxSkippedNamesKept + 1 lines.
std::vector<ByteString> skippedWarnings(NameLookup& names, const Settings& settings);
/// Each of them as a warning line of `log`.
void warnOfSkippedNames(Diagnostics& log, FileService& files, const Settings& settings);
/// Closes every file `files` holds open; a failure stops the closing and is not reported
/// (what ends, or what a failed start-up left open).
void closeFilesQuietly(FileService& files);

}  // namespace bbstime
