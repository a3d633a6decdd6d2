/*
 * Cuts DOS paths into native ones by their text and matches names against patterns. A path must go
 * through prepareDosPath first; exactPathText then splits it into drive, directories and name, and
 * exactDosPath puts the drive's root in front. The split can therefore be kept, while the root is
 * asked for at each call. Letter case is folded by one helper throughout, and no state is shared
 * between calls.
 */
#include "runtime/files/dos_path.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "runtime/files/process_facts.h"

namespace bbstime {
namespace {

constexpr std::array<std::string_view, 11> devicePrefixes = {
    "NULL:", "KYBD:", "SCRN:", "CONS:", "LPT1:", "LPT2:",
    "LPT3:", "COM1:", "COM2:", "COM3:", "COM4:"};

// Without toupper no locale plays a part, and bytes above 127, negative where char is signed, pass
// unchanged.
char upperAscii(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : byte;
}

bool isAsciiLetter(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

/// A prepared path cut by its text alone.
struct PathParts {
  char drive = 0;                // the letter, upper case, when the path names a drive
  bool fromRoot = false;         // it starts with a separator (and names no drive)
  std::string_view directories;  // every component before the last name
  std::string_view name;         // empty when the path ends at a directory
  bool endsAtDirectory = false;
};

// The parts are views into the caller's text, which must outlive them. "C:\BBS\LOG" gives drive C,
// directories "\BBS\" and name "LOG".
PathParts splitPath(std::string_view rest) {
  PathParts parts;
  if (rest.size() >= 2 && isAsciiLetter(rest[0]) && rest[1] == ':') {
    parts.drive = upperAscii(rest[0]);
    rest.remove_prefix(2);
  } else if (!rest.empty() && isDosSeparator(rest[0])) {
    parts.fromRoot = true;
  }
  // Emptiness is tested first, since back() needs a byte; "C:" alone thus ends at a directory.
  parts.endsAtDirectory = rest.empty() || isDosSeparator(rest.back());
  parts.directories = rest;
  if (!parts.endsAtDirectory) {
    std::size_t cut = rest.size();
    while (cut > 0 && !isDosSeparator(rest[cut - 1])) --cut;
    parts.name = rest.substr(cut);
    parts.directories = rest.substr(0, cut);
  }
  return parts;
}

}  // namespace

ByteString prepareDosPath(const ByteString& path) {
  ByteString prepared = path;
  for (char& byte : prepared) byte = upperAscii(byte);
  return prepared;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  }
  return true;
}

// Text after the colon is ignored, so "COM1:X" gives "COM1:"; lower case never matches.
std::optional<ByteString> devicePrefixOf(const ByteString& prepared) {
  // Every prefix is four bytes and a colon.
  if (prepared.size() < 5 || prepared[4] != ':') return std::nullopt;
  for (std::string_view prefix : devicePrefixes) {
    if (prepared.starts_with(prefix)) return ByteString(prefix);
  }
  return std::nullopt;
}

std::string NativePath::full() const {
  if (!name.empty()) return joinNative(directory, name);
  if (directory.empty()) return "./";
  return directory.back() == '/' ? directory : directory + "/";
}

ExactPathText exactPathText(const ByteString& prepared) {
  const PathParts parts = splitPath(prepared);
  ExactPathText text;
  text.drive = parts.drive;
  NativePath& path = text.belowRoot;
  // Starting from "/" keeps the path absolute: "\A\\B" grows from "/" to "/A" to "/A/B".
  if (parts.fromRoot) path.directory.assign(1, '/');
  forEachComponent(parts.directories, [&](std::string_view component) {
    path.directory = joinNative(path.directory, std::string(component));
    return true;
  });
  path.name.assign(parts.name);
  path.endsAtDirectory = parts.endsAtDirectory;
  return text;
}

NativePath exactDosPath(const ExactPathText& text, const ProcessFacts& process) {
  NativePath result = text.belowRoot;
  if (text.drive == 0) return result;
  const auto root = process.rootOf(text.drive);
  // An empty root counts as unmapped; joined, it would vanish and leave a path relative to the
  // current directory.
  if (!root || root->empty()) return NativePath{PathProblem::unmappedDrive, {}, {}, false};
  result.directory = result.directory.empty() ? *root : joinNative(*root, result.directory);
  return result;
}

NamePattern::NamePattern(const std::string& pattern)
    : upper_(prepareDosPath(pattern)),
      everyName_(pattern == "*.*"),
      hasStar_(pattern.find('*') != std::string::npos) {}

bool NamePattern::matches(std::string_view name) const {
  // The general match would demand a dot, and "README" would not fit.
  if (everyName_) return true;
  const std::string_view pattern = upper_;
  if (!hasStar_) {
    if (name.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (pattern[i] != '?' && pattern[i] != upperAscii(name[i])) return false;
    }
    return true;
  }
  // Greedy match with one backtrack point: the last "*" seen.
  std::size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
  // On a mismatch the last star takes one more byte and matching resumes after it. "A*BC" on
  // "ABXBC" fails at X, retries from there, then fits at the second B.
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == upperAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Only trailing stars may be left over: "A*" fits "A", "A*B" does not.
  return p == pattern.size();
}

// An empty directory adds no "/", which would turn a relative name into one under the root.
std::string joinNative(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace bbstime
