#include "runtime/files/dos_path.h"

#include <array>
#include <cerrno>
#include <string_view>
#include <vector>

#include "runtime/files/file_system.h"

namespace bbstime {
namespace {

constexpr std::array<std::string_view, 11> devicePrefixes = {
    "NULL:", "KYBD:", "SCRN:", "CONS:", "LPT1:", "LPT2:",
    "LPT3:", "COM1:", "COM2:", "COM3:", "COM4:"};

char upperAscii(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 32) : byte;
}

bool isAsciiLetter(char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

std::vector<std::string> splitComponents(std::string_view rest) {
  std::vector<std::string> components;
  std::string current;
  for (char byte : rest) {
    if (isDosSeparator(byte)) {
      if (!current.empty()) components.push_back(current);
      current.clear();
    } else {
      current += byte;
    }
  }
  if (!current.empty()) components.push_back(current);
  return components;
}

enum class Lookup { none, directories, all };

NativePath walk(FileSystem& fileSystem, const ByteString& prepared, Lookup lookup) {
  NativePath result;
  std::string_view rest = prepared;
  if (rest.size() >= 2 && isAsciiLetter(rest[0]) && rest[1] == ':') {
    const auto root = fileSystem.environment(std::string("BBSTIME_DRIVE_") + upperAscii(rest[0]));
    if (!root || root->empty()) {
      result.problem = PathProblem::unmappedDrive;
      return result;
    }
    result.directory = *root;
    rest.remove_prefix(2);
  } else if (!rest.empty() && isDosSeparator(rest[0])) {
    result.directory.assign(1, '/');  // assigning a literal trips a false -Wrestrict
  }
  result.endsAtDirectory = rest.empty() || isDosSeparator(rest.back());
  std::vector<std::string> components = splitComponents(rest);
  if (!result.endsAtDirectory) {
    result.name = components.back();
    components.pop_back();
  }

  for (const std::string& component : components) {
    std::string entry = component;
    if (lookup != Lookup::none && component != "." && component != "..") {
      int listError = 0;
      const auto found = findEntry(fileSystem, result.directory, component, &listError);
      if (found) {
        entry = *found;
      } else if (listError == 0 || listError == ENOENT) {
        result.problem = PathProblem::missingDirectory;
        return result;
      }
      // Any other listing failure: keep the prepared name and let the open report it.
    }
    result.directory = joinNative(result.directory, entry);
  }

  if (lookup == Lookup::all && !result.name.empty() && result.name != "." && result.name != "..") {
    if (const auto found = findEntry(fileSystem, result.directory, result.name)) {
      result.name = *found;
    }
  }
  return result;
}

}  // namespace

ByteString prepareDosPath(const ByteString& path) {
  ByteString prepared = path;
  for (char& byte : prepared) byte = upperAscii(byte);
  return prepared;
}

bool isDosSeparator(char byte) {
  return byte == '\\' || byte == '/';
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  }
  return true;
}

std::optional<ByteString> devicePrefixOf(const ByteString& prepared) {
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

NativePath resolveDosPath(FileSystem& fileSystem, const ByteString& prepared) {
  return walk(fileSystem, prepared, Lookup::all);
}

NativePath exactDosPath(FileSystem& fileSystem, const ByteString& prepared) {
  return walk(fileSystem, prepared, Lookup::none);
}

NativePath locateDosPath(FileSystem& fileSystem, const ByteString& prepared) {
  return walk(fileSystem, prepared, Lookup::directories);
}

std::optional<std::string> findEntry(FileSystem& fileSystem, const std::string& directory,
                                     const std::string& name, int* listError) {
  const auto listing = fileSystem.listDirectory(directory);
  if (listError != nullptr) *listError = listing.error;
  if (!listing.ok()) return std::nullopt;
  std::optional<std::string> best;
  for (const std::string& entry : listing.value) {
    if (entry == name) return entry;
    if (equalIgnoringCase(entry, name) && (!best || entry < *best)) best = entry;
  }
  return best;
}

bool matchesNamePattern(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*") return true;
  // Greedy match with one backtrack point: the last "*" seen.
  std::size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || upperAscii(pattern[p]) == upperAscii(name[n]))) {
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
  return p == pattern.size();
}

std::string joinNative(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace bbstime
