/// Everything of a directory tree that a program could change: names, kinds, sizes,
/// modification times, link targets and contents, as one comparable text.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bbstime::testing {

// Builds one line for each entry below `root`, which itself gets none, then sorts and joins them,
// so two calls on an unchanged tree compare equal.
inline std::string treeSnapshot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    struct stat info {};
    // lstat describes a link itself; stat would report its target.
    lstat(entry.path().c_str(), &info);
    std::string line = fs::relative(entry.path(), root).string() + " mode " +
                       std::to_string(info.st_mode) + " size " + std::to_string(info.st_size) +
                       " mtime " + std::to_string(info.st_mtim.tv_sec) + "." +
                       std::to_string(info.st_mtim.tv_nsec);
    // Links are tested first because is_regular_file() follows them and would record the target's
    // content in place of its path.
    if (entry.is_symlink()) {
      line += " -> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      line += " [" + std::string(std::istreambuf_iterator<char>(in), {}) + "]";
    }
    entries.push_back(std::move(line));
  }
  // Directory iteration has no specified order, so without sorting equal trees could differ.
  std::sort(entries.begin(), entries.end());
  std::string all;
  for (const std::string& line : entries) all += line + "\n";
  return all;
}

}  // namespace bbstime::testing
