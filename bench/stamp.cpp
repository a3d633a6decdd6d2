// How long one update of 100 full-size screens takes, against the bare cost of
// writing the same bytes with open/pwrite/close; and how long start-up takes to
// read, load and check those 100 screens.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/settings.h"
#include "runtime/console/console.h"
#include "runtime/files/file_service.h"
#include "runtime/os/posix_file_system.h"
#include "screens/stamping.h"
#include "screens/templates.h"

// The start-up figure needs the TIME.INI reader; it is measured once its source is in the tree.
#if __has_include("config/settings.cpp")
#define BBSTIME_BENCH_READ_SETTINGS 1
#else
#define BBSTIME_BENCH_READ_SETTINGS 0
#endif

namespace {

using namespace bbstime;

constexpr int templateCount = 100;
constexpr int placeholdersPerTemplate = 20;
const ByteString outputPrefix = "OUT/";

class NullView : public ConsoleView {
 public:
  void flush(const ScreenState&) override {}
  void finish(const ScreenState&) override {}
};

class NoKeys : public KeySource {
 public:
  ByteString pollKey() override { return {}; }
  void waitForEvent(const WaitLimit&) override {}
  bool inputEnded() const override { return true; }
};

void writeFile(const std::filesystem::path& path, const ByteString& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

ByteString templateContent(int index) {
  ByteString content(maxTemplateBytes, ' ');
  for (int i = 0; i < maxTemplateBytes; ++i) content[i] = static_cast<char>('a' + (i + index) % 26);
  const int spacing = maxTemplateBytes / placeholdersPerTemplate;
  for (int p = 0; p < placeholdersPerTemplate; ++p) {
    content.replace(p * spacing + 37, placeholderText.size(), placeholderText);
  }
  return content;
}

ByteString templateName(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "T%03d.SCR", index);
  return name;
}

/// A scratch directory, made the current one, holding TIME.INI, 100 templates and
/// their stamped copies of the same length.
class Workspace {
 public:
  Workspace() : previous_(std::filesystem::current_path()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "bbstime-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::create_directory(path_ / "OUT");
    ByteString ini = "OUTPUT PATH\r\n" + outputPrefix +
                     "\r\nFORMAT\r\nMILITARY\r\nINTERVAL\r\nONE\r\nSCREENS\r\n";
    for (int i = 0; i < templateCount; ++i) {
      Template item{templateName(i), templateContent(i)};
      writeFile(path_ / item.name, item.content);
      writeFile(path_ / "OUT" / item.name, item.content);
      settings.templateNames.push_back(item.name);
      templates.push_back(std::move(item));
      ini += templateName(i) + "\r\n";
    }
    ini += "[END]\r\n";
    writeFile(path_ / "TIME.INI", ini);
    settings.outputPrefix = outputPrefix;
    settings.timeFormat = "MILITARY";
    settings.interval = "ONE";
    std::filesystem::current_path(path_);
  }
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

  Settings settings;
  TemplateSet templates;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

const ByteString times[2] = {"14:35   ", "14:36   "};

void BM_StampAll(benchmark::State& state) {
  Workspace workspace;
  PosixFileSystem fileSystem;
  FileService files(fileSystem);
  NullView view;
  NoKeys keys;
  Console console(view, keys);
  console.startConsole();
  ByteString lastStamped;
  int turn = 0;
  for (auto _ : state) {
    stampAll(times[turn ^= 1], workspace.settings, workspace.templates, lastStamped, console,
             files);
  }
  state.SetBytesProcessed(state.iterations() * templateCount * maxTemplateBytes);
}
BENCHMARK(BM_StampAll)->Unit(benchmark::kMillisecond);

/// The floor: the same stamped bytes, already made, written with one open, pwrite and
/// close per copy.
void BM_WriteBaseline(benchmark::State& state) {
  Workspace workspace;
  std::vector<ByteString> buffers[2];
  std::vector<std::string> paths;
  for (const Template& item : workspace.templates) {
    paths.push_back(stampedPath(outputPrefix, item));
    for (int t = 0; t < 2; ++t) buffers[t].push_back(stampTemplate(item, times[t]));
  }
  int turn = 0;
  for (auto _ : state) {
    turn ^= 1;
    for (int i = 0; i < templateCount; ++i) {
      const int fd = ::open(paths[i].c_str(), O_RDWR | O_CREAT, 0666);
      if (fd < 0) {
        state.SkipWithError("open failed");
        return;
      }
      const ByteString& data = buffers[turn][i];
      if (::pwrite(fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size())) {
        state.SkipWithError("pwrite failed");
      }
      ::close(fd);
    }
  }
  state.SetBytesProcessed(state.iterations() * templateCount * maxTemplateBytes);
}
BENCHMARK(BM_WriteBaseline)->Unit(benchmark::kMillisecond);

/// The in-memory share of an update: the 100 stamped texts, nothing written.
void BM_StampTextsOnly(benchmark::State& state) {
  Workspace workspace;
  int turn = 0;
  for (auto _ : state) {
    turn ^= 1;
    for (const Template& item : workspace.templates) {
      benchmark::DoNotOptimize(stampTemplate(item, times[turn]));
    }
  }
  state.SetBytesProcessed(state.iterations() * templateCount * maxTemplateBytes);
}
BENCHMARK(BM_StampTextsOnly)->Unit(benchmark::kMillisecond);

/// The file-service share of an update: prepared texts through openFile, writeBytes and
/// closeFile.
void BM_FileServiceWritesOnly(benchmark::State& state) {
  Workspace workspace;
  PosixFileSystem fileSystem;
  FileService files(fileSystem);
  std::vector<ByteString> buffers[2];
  std::vector<ByteString> paths;
  for (const Template& item : workspace.templates) {
    paths.push_back(stampedPath(outputPrefix, item));
    for (int t = 0; t < 2; ++t) buffers[t].push_back(stampTemplate(item, times[t]));
  }
  int turn = 0;
  for (auto _ : state) {
    turn ^= 1;
    for (int i = 0; i < templateCount; ++i) {
      files.openFile(paths[i], FileMode::Binary, primaryNumber, screenRecordLength);
      files.writeBytes(primaryNumber, buffers[turn][i]);
      files.closeFile(primaryNumber);
    }
  }
  state.SetBytesProcessed(state.iterations() * templateCount * maxTemplateBytes);
}
BENCHMARK(BM_FileServiceWritesOnly)->Unit(benchmark::kMillisecond);

/// Start-up without TIME.INI: loading the 100 templates and checking the copies.
void BM_LoadAndCheck(benchmark::State& state) {
  Workspace workspace;
  PosixFileSystem fileSystem;
  for (auto _ : state) {
    FileService files(fileSystem);
    const TemplateSet set = loadTemplates(files, workspace.settings);
    if (checkSizes(files, workspace.settings, set) != 0) state.SkipWithError("size mismatch");
  }
}
BENCHMARK(BM_LoadAndCheck)->Unit(benchmark::kMillisecond);

#if BBSTIME_BENCH_READ_SETTINGS
/// Start-up as the program does it: TIME.INI, then loading and checking.
void BM_StartUp(benchmark::State& state) {
  Workspace workspace;
  PosixFileSystem fileSystem;
  for (auto _ : state) {
    FileService files(fileSystem);
    const Settings settings = readSettings(files);
    if (settings.templateNames.size() != templateCount) {
      state.SkipWithError("TIME.INI not read as written");
      return;
    }
    const TemplateSet set = loadTemplates(files, settings);
    if (checkSizes(files, settings, set) != 0) state.SkipWithError("size mismatch");
  }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);
#endif

/// The console report, plus the time per iteration of each run for the final ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto stamp = reporter.seconds.find("BM_StampAll");
  const auto floor = reporter.seconds.find("BM_WriteBaseline");
  if (stamp != reporter.seconds.end() && floor != reporter.seconds.end() && floor->second > 0) {
    std::printf("stampAll / baseline = %.3f (target at most 1.3)\n", stamp->second / floor->second);
  }
#if !BBSTIME_BENCH_READ_SETTINGS
  std::printf("BM_StartUp not built: the TIME.INI reader is not in this tree\n");
#endif
  return 0;
}
