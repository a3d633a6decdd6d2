/// DOS paths as text: preparation (a-z to A-Z, used whole), "\" and "/" as separators,
/// drives X: mapped through ProcessFacts, name patterns. Asks no file system (the
/// lookup of names is NameLookup's); never raises.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/byte_string.h"

namespace bbstime {

class ProcessFacts;

/// The path with a to z turned into A to Z; every other byte as given, nothing cut.
ByteString prepareDosPath(const ByteString& path);

inline bool isDosSeparator(char byte) {
  return byte == '\\' || byte == '/';
}

/// Calls `visit` with each non-empty run of `text` between separators (a native path's
/// "/" among them), in order, until it returns false; false when it was stopped.
template <class Visit>
bool forEachComponent(std::string_view text, Visit&& visit) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (isDosSeparator(text[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !isDosSeparator(text[end])) ++end;
    if (!visit(text.substr(at, end - at))) return false;
    at = end;
  }
  return true;
}

/// ASCII letters compared without regard to case; all other bytes must be equal.
bool equalIgnoringCase(const std::string& a, const std::string& b);

/// The device prefix ("NULL:", "COM1:" ...) a prepared path begins with, if any.
std::optional<ByteString> devicePrefixOf(const ByteString& prepared);

enum class PathProblem { none, unmappedDrive, missingDirectory };

/// Where a prepared path leads. `directory` is the native directory holding `name`
/// ("" for the current one); `name` is empty when the path ends at a directory.
struct NativePath {
  PathProblem problem = PathProblem::none;
  std::string directory;
  std::string name;
  bool endsAtDirectory = false;

  /// The path to hand to the system.
  std::string full() const;
};

/// What a prepared path says by its text alone: the drive it names (0 for none) and,
/// below the drive's root, "/" or the current directory, where its exact form leads.
struct ExactPathText {
  char drive = 0;
  NativePath belowRoot;  // its directory is "" when the whole path is the drive's root
};

ExactPathText exactPathText(const ByteString& prepared);

/// Every component exactly as prepared, with no lookup: where an exact match, which
/// always wins, would lead. Only the drive is mapped, from `process` as it is now.
NativePath exactDosPath(const ExactPathText& text, const ProcessFacts& process);

/// A name pattern made ready once for matching many names: whole names, ignoring case,
/// "*" any run of bytes (dots too), "?" exactly one byte; "*.*" fits every name.
class NamePattern {
 public:
  explicit NamePattern(const std::string& pattern);
  bool matches(std::string_view name) const;

 private:
  std::string upper_;  // the pattern with a to z as A to Z
  bool everyName_ = false;
  bool hasStar_ = false;  // without one, only names of the pattern's length fit
};

/// `directory` joined with `name` by one "/".
std::string joinNative(const std::string& directory, const std::string& name);

}  // namespace bbstime
