/// User-space instruction counts of a run under callgrind, for the benchmarks. Where
/// valgrind is not on PATH, or the run fails, the count is empty and the benchmark says
/// so instead of printing a figure.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace bbstime::bench {

inline bool valgrindAvailable() {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t from = 0; from <= rest.size();) {
    std::size_t to = rest.find(':', from);
    if (to == std::string::npos) to = rest.size();
    const std::string candidate = rest.substr(from, to - from) + "/valgrind";
    if (to > from && ::access(candidate.c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

/// Runs `command` in `directory` under callgrind with `options` (such as --dump-before=f),
/// its input and output /dev/null. The instructions of each part in order: one per dump,
/// then the rest to the end of the process.
inline std::optional<std::vector<long long>> countInstructions(
    const std::vector<std::string>& options, const std::vector<std::string>& command,
    const std::filesystem::path& directory) {
  if (!valgrindAvailable()) return std::nullopt;
  std::string pattern =
      (std::filesystem::temp_directory_path() / "bbstime-callgrind-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  const std::filesystem::path out = std::filesystem::path(pattern) / "out";
  std::vector<std::string> words = {"valgrind", "--tool=callgrind",
                                    "--callgrind-out-file=" + out.string()};
  words.insert(words.end(), options.begin(), options.end());
  words.insert(words.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int sink = ::open("/dev/null", O_RDWR);
    ::dup2(sink, STDIN_FILENO);
    ::dup2(sink, STDOUT_FILENO);
    ::dup2(sink, STDERR_FILENO);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execvp("valgrind", argv.data());
    ::_exit(127);
  }
  int status = -1;
  if (child > 0) ::waitpid(child, &status, 0);
  std::vector<long long> parts;
  // The dumps are out.1, out.2, ...; out itself holds the rest.
  for (int part = 1;; ++part) {
    const std::filesystem::path dump = out.string() + "." + std::to_string(part);
    if (!std::filesystem::exists(dump)) break;
    parts.push_back(0);
    std::ifstream in(dump);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("summary:", 0) == 0) parts.back() = std::stoll(line.substr(8));
    }
  }
  parts.push_back(0);
  std::ifstream rest(out);
  for (std::string line; std::getline(rest, line);) {
    if (line.rfind("summary:", 0) == 0) parts.back() = std::stoll(line.substr(8));
  }
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return parts;
}

}  // namespace bbstime::bench
