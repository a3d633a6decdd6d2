/// NameLookup: where a DOS name leads on the file system, found without regard to case
/// one component at a time, and why a name leads to no plain file. While listings are
/// kept (KeptListings), each directory is listed once and its names reused by every
/// lookup and search; a file the service makes drops them, so no lookup misses it.
/// Changes from outside a kept directory go unseen until the keeping ends.
#pragma once

#include <memory>
#include <optional>

#include "runtime/byte_string.h"
#include "runtime/errors.h"
#include "runtime/files/dos_path.h"
#include "runtime/files/file_system.h"

namespace bbstime {

class ProcessFacts;

/// Where a name leads and what is there, nothing opened: what --check and the warnings
/// of skipped names read.
struct NameTarget {
  ByteString prepared;
  /// Empty, or a device prefix: no file is looked for.
  bool noFile = false;
  /// Each component as the folders hold it; `problem` tells a drive or folder not there.
  NativePath where;
  /// The folder that holds it could be listed.
  bool folderListed = false;
  /// Its own name is a symbolic link.
  bool link = false;
  /// What stat says of it (links followed), when something is there.
  std::optional<FileStatus> status;

  /// Why the name matches no plain file, as the name search would look for it ("no such
  /// folder", "a hidden name, never matched" ...).
  ByteString whyNoPlainFile() const;
};

class NameLookup {
 public:
  /// Both must outlive the lookup.
  NameLookup(FileSystem& fileSystem, const ProcessFacts& process);
  ~NameLookup();
  NameLookup(const NameLookup&) = delete;
  NameLookup& operator=(const NameLookup&) = delete;

  /// Every component of a prepared path resolved (the last one only when `lookUpName`); a
  /// missing last one keeps its prepared name. An exact name wins, else the first in byte
  /// order that matches ignoring case.
  NativePath resolve(const ByteString& prepared, bool lookUpName = true);
  /// The own name of the first plain file that `pattern` names ("*" and "?" allowed),
  /// or empty when none does, or the system says the place is missing or not visible.
  /// A pattern ending in "\\", "/" or a drive's ":" names every file of that directory.
  /// Used whole, never cut. Raises only when the system cannot answer (an I/O error, no
  /// memory, no descriptor left), so a name that may well be there is never dropped unseen.
  ByteString findFirstPlainFile(const ByteString& pattern,
                                SourceLocation where = SourceLocation::current());
  /// Where `name` leads, found as an open finds it, without opening anything.
  NameTarget lookUp(const ByteString& name);

  /// While true, each directory is listed once and its names reused; false lists afresh
  /// each time and drops what was kept.
  void keepListings(bool keep);
  /// A file was made: no kept listing holds it.
  void fileMade();

 private:
  struct Listings;

  std::unique_ptr<Listings> listings_;
  FileSystem& fileSystem_;
  const ProcessFacts& process_;
};

/// Keeps `names`' listings for its own life: start-up looks the same folders up for
/// every listed name, and one listing of each serves them all.
class KeptListings {
 public:
  explicit KeptListings(NameLookup& names) : names_(names) { names_.keepListings(true); }
  ~KeptListings() { names_.keepListings(false); }
  KeptListings(const KeptListings&) = delete;
  KeptListings& operator=(const KeptListings&) = delete;

 private:
  NameLookup& names_;
};

}  // namespace bbstime
