/// A scratch directory for tests on real files, removed with everything in it, and a
/// scoped change of the current directory. The unit and the end-to-end tests share them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace bbstime::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  /// Writes `content` (any bytes) to `name`, creating directories on the way.
  void write(const std::string& name, const std::string& content) const;
  /// The whole content of `name`, or nullopt when it cannot be read (not there yet).
  std::optional<std::string> read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

/// Makes `directory` the current directory until destroyed.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::filesystem::path& directory);
  ~ScopedChdir();
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace bbstime::testing
