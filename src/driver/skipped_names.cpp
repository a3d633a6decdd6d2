#include "driver/skipped_names.h"

#include <string>

#include "runtime/files/dos_path.h"
#include "runtime/shown.h"

namespace bbstime {

namespace {

bool isPattern(const ByteString& name) {
  return name.find_first_of("*?") != ByteString::npos;
}

}  // namespace

ByteString skippedReason(FileService& files, const SkippedName& skipped) {
  const ByteString prepared = prepareDosPath(skipped.name);
  if (prepared.empty()) return "no name";
  if (devicePrefixOf(prepared)) return "a device, not a file";
  FileSystem& fileSystem = files.fileSystem();
  const NativePath where = resolveDosPath(fileSystem, files.process(), prepared);
  if (where.problem == PathProblem::unmappedDrive) return "no such drive";
  if (where.problem == PathProblem::missingDirectory) return "no such folder";
  const auto listing = fileSystem.listDirectory(where.directory);
  if (!listing.ok()) return "its folder cannot be listed";
  if (where.endsAtDirectory || where.name.empty()) return "a folder, not a file";
  if (isPattern(where.name)) return "matches no plain file";
  if (where.name.starts_with('.')) return "a hidden name, never matched";
  const auto status = fileSystem.stat(where.full());
  if (!status.ok()) return "no such file";
  if (status.value.kind == FileStatus::Kind::directory) return "a folder, not a file";
  if (status.value.kind != FileStatus::Kind::regular) return "not a plain file";
  return "no such file";
}

ByteString skippedWarning(FileService& files, const SkippedName& skipped) {
  return "skipped: " + shown(skipped.name) + " (name " + std::to_string(skipped.place) +
         "): " + skippedReason(files, skipped);
}

void warnOfSkippedNames(Diagnostics& log, FileService& files, const Settings& settings) {
  if (!log.writes()) return;
  // Each reason walks its name's path again: one listing of each folder serves them all.
  const KeptListings kept(files);
  for (const SkippedName& skipped : settings.skippedNames) {
    log.warn(skippedWarning(files, skipped));
  }
}

}  // namespace bbstime
