/*
 * Runs a start against a dry-run file service and appends to a report what that start would do.
 * The set that loadSet fills as it goes is the shared state: its `reached` step tells the printing
 * code how much of it may be used, even after a failure. Loading and the trial start come first,
 * then the set is printed with its warnings, and the verdict comes last. A stop request during
 * loading or printing replaces the verdict with the stopped line.
 */
#include "driver/check.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/schedule.h"
#include "driver/start_up.h"
#include "runtime/diagnostics.h"
#include "runtime/errors.h"
#include "runtime/files/dos_path.h"
#include "runtime/files/dry_run_file_system.h"
#include "runtime/files/file_service.h"
#include "runtime/files/name_lookup.h"
#include "screens/templates.h"

namespace bbstime {

namespace {

/// Equal for two names that lead to one file: the file, else the path or the device.
std::string identityOf(const NameTarget& target) {
  // The leading word keeps the three kinds apart, so a device never compares equal to a path of
  // the same spelling.
  if (target.noFile) return "device " + target.prepared;
  if (!target.status) return "path " + target.where.full();
  // Device and inode together name the file itself, so two paths joined by a link give the same
  // text. The colon keeps 1 and 23 apart from 12 and 3.
  return "file " + std::to_string(target.status->device) + ":" +
         std::to_string(target.status->inode);
}

bool isFolder(const NameTarget& target) {
  return target.status && target.status->kind == FileStatus::Kind::directory;
}

/// The length the file service would give it: a device has none.
std::int64_t sizeOf(const NameTarget& target) {
  if (!target.status || target.status->kind == FileStatus::Kind::characterDevice) return 0;
  return target.status->size;
}

/// The parts one after another at the end of `out`.
void put(ByteString& out, std::initializer_list<std::string_view> parts) {
  for (const std::string_view part : parts) out.append(part);
}

// Only a count of exactly 1 takes the singular: "1 byte", but "0 bytes" and "2 bytes".
std::string counted(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Any interval other than 1 or 5 minutes is worded as ten, so a new value in scheduleOf needs its
// own branch here.
std::string scheduleText(const Settings& settings) {
  const Schedule schedule = scheduleOf(settings);
  std::string text = schedule.minutes == 1   ? "every ONE minute"
                     : schedule.minutes == 5 ? "every FIVE minutes"
                                             : "every ten minutes";
  text += schedule.twentyFourHour ? " in the 24-hour form" : " in the 12-hour form";
  return text;
}

// `item` points into the set's templates, so the set must outlive the entries and its list must
// not change while they are in use.
struct Entry {
  const Template* item;
  ByteString copyPath;
  NameTarget templateFile;
  NameTarget copy;
};

void printTemplateLine(ByteString& out, const Entry& entry) {
  // Without a file status the length comes from the content already loaded, so there is still a
  // number to compare the copy with.
  const std::int64_t templateBytes = entry.templateFile.status
                                         ? sizeOf(entry.templateFile)
                                         : static_cast<std::int64_t>(entry.item->content.size());
  const auto placeholders = static_cast<long long>(entry.item->slots.size());
  put(out, {shown(entry.item->name), ": ", counted(templateBytes, "byte", "bytes"), ", ",
            counted(placeholders, "placeholder", "placeholders"), "; copy ", shown(entry.copyPath),
            ": "});
  if (!entry.copy.status) {
    out += "missing; copy missing ";
    if (entry.copy.where.problem != PathProblem::none) {
      out += "(and so is its folder or drive)\n";
    } else {
      out += "(a start creates it empty";
      // A newly created copy has 0 bytes, so it matches only a template of 0 bytes; one of 120
      // bytes would be a length mismatch.
      out += templateBytes == 0 ? ")\n" : ", so the problem screen follows)\n";
    }
    return;
  }
  if (isFolder(entry.copy)) {
    out += "a folder; no file can be stamped there\n";
    return;
  }
  put(out, {counted(sizeOf(entry.copy), "byte", "bytes"), "; "});
  // Lengths are compared before placeholders are considered: a template of 120 bytes with a copy
  // of 118 reads "lengths differ" even when it has no placeholder.
  if (sizeOf(entry.copy) != templateBytes) {
    out += "lengths differ\n";
  } else if (placeholders == 0) {
    out += "no placeholder\n";
  } else {
    out += "ok\n";
  }
}

void printWarnings(ByteString& out, const std::vector<Entry>& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    const std::string copy = shown(entry.copyPath);
    const std::string name = shown(entry.item->name);
    const std::string copyIdentity = identityOf(entry.copy);
    // The search covers all entries, this one included, because a copy may land on its own
    // template or on another one. The first match ends it, so a copy gets at most one such
    // warning.
    for (const Entry& other : entries) {
      if (identityOf(other.templateFile) != copyIdentity) continue;
      const bool samePath = other.templateFile.where.full() == entry.copy.where.full();
      put(out, {"warning: the copy ", copy, " of ", name, " is the template ",
                shown(other.item->name), samePath ? " itself" : " through a link",
                ": stamping overwrites its placeholders, so they are gone at the next start\n"});
      break;
    }
    // Looking only at earlier entries keeps a pair from being reported twice. If entries 0, 1 and
    // 2 share a copy, 1 is reported with 0, and 2 also with 0, as the break stops at the earliest.
    for (std::size_t j = 0; j < i; ++j) {
      if (identityOf(entries[j].copy) != copyIdentity) continue;
      put(out, {"warning: ", shown(entries[j].item->name), " and ", name, " share one copy, ", copy,
                ": the later one's stamping wins\n"});
      break;
    }
    if (entry.copy.link)
      put(out, {"warning: the copy ", copy, " of ", name, " is a symbolic link\n"});
  }
}

// Finishes the verdict line its caller left open, so it must come directly after that text.
// `probed` matters only when the file does not exist.
void printLoginVerdict(ByteString& out, bool loginExists, bool probed) {
  if (loginExists) {
    out += "; LOGIN.SCR exists\n";
  } else {
    out += probed ? "; LOGIN.SCR would be created, empty\n" : "; LOGIN.SCR would not be created\n";
  }
}

const char* const stoppedLine = "verdict: none, the check was stopped by a signal\n";

/// What a check found of the start-up set so far: each template with its file and copy,
/// and each name that matched no plain file; false when a stop was asked for on the way.
bool printSet(ByteString& out, FileService& files, const StartUpSet& set,
              const SignalRequests& signals) {
  // Nothing has been read at this step, so the settings hold only their defaults and are not
  // printed.
  if (set.reached == StartUpStep::none) return true;
  NameLookup& names = files.names();
  const Settings& settings = set.settings;
  put(out, {"TIME.INI: ",
            counted(static_cast<long long>(settings.templateNames.size()), "template", "templates"),
            ", copies at \"", shown(settings.outputPrefix), "\" + name, time format ",
            shown(settings.timeFormat), ", interval ", shown(settings.interval), "\n"});
  for (const ByteString& line : skippedWarnings(names, settings))
    put(out, {"warning: ", line, "\n"});
  if (set.reached == StartUpStep::settingsRead) return true;
  std::vector<Entry> entries;
  entries.reserve(set.templates.size());
  for (const Template& item : set.templates) {
    if (signals.stopAsked()) return false;
    // The address is taken through the loop's reference and so is that of the set's own element;
    // looping by value would leave the pointer dangling.
    Entry entry{&item, stampedPath(settings.outputPrefix, item), {}, {}};
    entry.templateFile = names.lookUp(item.name);
    entry.copy = names.lookUp(entry.copyPath);
    printTemplateLine(out, entry);
    entries.push_back(std::move(entry));
  }
  printWarnings(out, entries);
  return true;
}

/// The verdict line of a start that ran to its end or to a length mismatch, and the log
/// line of a mismatch; the exit status.
int printVerdict(ByteString& out, const StartUpSet& set, bool loginExists, Diagnostics& log) {
  if (set.mismatch) {
    put(out, {"verdict: a start would show the problem screen and stamp nothing (",
              shown(mismatchText(*set.mismatch)), ")"});
    // False because runCheck skips tryStart after a mismatch, so such a start never gets as far as
    // LOGIN.SCR.
    printLoginVerdict(out, loginExists, false);
    log.write(mismatchText(*set.mismatch) + ": a start would stamp nothing");
    return exitStatus::problemScreen;
  }
  put(out, {"verdict: a start would stamp ",
            counted(static_cast<long long>(set.templates.size()), "copy", "copies"), " ",
            scheduleText(set.settings)});
  printLoginVerdict(out, loginExists, true);
  return exitStatus::normal;
}

void printFailure(ByteString& out, const RaisedError& raised, const StartUpSet& set,
                  bool loginExists, Diagnostics& log) {
  put(out, {"verdict: a start would end with Error ", std::to_string(raised.code()), " (",
            shown(errorProblemText(raised)), ")"});
  // A first stamping that fails comes after LOGIN.SCR was made.
  printLoginVerdict(out, loginExists, set.reached >= StartUpStep::loginProbed);
  put(out, {errorReportText(raised.code(), raised.location()), "\n"});
  log.write(errorDiagnosticText(raised));
}

}  // namespace

int runCheck(FileSystem& fileSystem, const ProcessFacts& process, ByteString& report,
             Diagnostics log, const SignalRequests& signals) {
  DryRunFiles dryRun(fileSystem, process);
  FileService& files = dryRun.files;
  // Asked before the trial start, so the report tells what was there beforehand.
  const bool loginExists = files.names().lookUp("LOGIN.SCR").status.has_value();
  StartUpSet set;
  std::optional<RaisedError> failure;
  bool finished = false;
  const int status = runCaught(
      [&] {
        const KeptListings keptListings(files.names());
        loadSet(files, set, signals);
        if (!set.mismatch) tryStart(files, set);
        // Must stay the last statement of the body: it is what tells a full run from one ended
        // early.
        finished = true;
      },
      failure);
  // Neither finished nor failed means that the body was left by a normal program end, as a stop
  // request causes. A mismatch still counts as finished.
  bool stopped = !finished && !failure;
  if (!stopped) {
    // The report looks every name up again: one listing of each folder serves them all.
    const KeptListings kept(files.names());
    // A stop during printing also cancels the verdict, though the lines already added stay in the
    // report.
    stopped = !printSet(report, files, set, signals);
  }
  // The status from runCaught stands for a failure, where it is the error's code; a completed
  // check takes printVerdict's status instead.
  int verdict = status;
  if (stopped) {
    report += stoppedLine;
    // As an interrupted tool ends, so that what was to follow the check does not.
    if (signals.stopAsked()) verdict = exitStatus::interrupted + signals.stopNumber();
  } else if (failure) {
    printFailure(report, *failure, set, loginExists, log);
  } else {
    verdict = printVerdict(report, set, loginExists, log);
  }
  return verdict;
}

}  // namespace bbstime
