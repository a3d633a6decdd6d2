// The whole program: runProgram on an in-memory file system with a TIME.INI, templates
// and copies drawn from the input, a scripted clock, scripted keys, now and then a
// termination signal, a file-size limit or one failing system call. However it ends:
// with 0, 1 or a documented code and its report line; no template changed; every copy
// that was there keeps its length and holds one time text; nothing created but copies
// and LOGIN.SCR; nothing left open.
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver/program.h"
#include "fuzz/fuzz_support.h"
#include "runtime/os/process.h"
#include "support/fakes.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace bbstime {
namespace {

const char* const templateNames[] = {"A.SCR", "B.SCR", "C.SCR"};
const char* const listedNames[] = {"A.SCR", "b.scr",   "C.SCR", "MISSING.SCR",
                                   "*.SCR", "DIR.SCR", "SUB\\", "[end]"};
const char* const prefixes[] = {"OUT/", "out\\", "C:\\OUT\\", "MISSING\\", "OUT/X"};
const char* const formats[] = {"Military", "Standard", "military "};
const char* const intervals[] = {"One", "Five", "Ten", "five "};
const int faultErrnos[] = {EIO, ENOSPC, EACCES, EROFS, EMFILE, ENOMEM, ENOENT, EINTR, EFBIG};

const std::set<int> documentedCodes = {
    error::outOfMemory,         error::tooManyTexts,    error::textTooLong,
    error::outOfPaper,          error::internalFailure, error::numberNotOpen,
    error::fileNotFound,        error::wrongFileMode,   error::numberAlreadyOpen,
    error::deviceFailure,       error::diskFull,        error::noItemLeft,
    error::badFileName,         error::tooManyFiles,    error::deviceUnavailable,
    error::permissionDenied,    error::driveNotReady,   error::mediaFailure,
    error::renameAcrossDevices, error::accessRefused,   error::pathNotFound,
    error::memoryDamaged};

template <class T, std::size_t N>
const T& pick(FuzzedDataProvider& input, const T (&choices)[N]) {
  return choices[input.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

std::string iniText(FuzzedDataProvider& input) {
  if (input.ConsumeIntegralInRange(0, 7) == 0) return input.ConsumeRandomLengthString(300);
  const std::string end = input.ConsumeBool() ? "\r\n" : ",";
  std::string text = "Output prefix" + end + pick(input, prefixes) + end + "Time format" + end +
                     pick(input, formats) + end + "Interval" + end + pick(input, intervals) + end +
                     "Templates" + end;
  const int names = input.ConsumeIntegralInRange(0, 5);
  for (int i = 0; i < names; ++i) text += std::string(pick(input, listedNames)) + end;
  if (input.ConsumeBool()) text += "[END]" + end;
  return text;
}

/// Whether `copy` is `before` with its first bytes one stamping of `content`.
bool holdsOneTimeText(const std::string& copy, const std::string& before,
                      const std::string& content) {
  if (copy == before) return true;
  const std::size_t slot = content.find("00:00 XX");
  const std::string timeText = slot == std::string::npos ? "" : copy.substr(slot, 8);
  const std::string stamped = fuzz::stampedReference(content, timeText);
  if (stamped.empty()) return copy.empty();
  return copy.size() == std::max(before.size(), stamped.size()) &&
         copy.compare(0, stamped.size(), stamped) == 0 &&
         (before.size() <= stamped.size() ||
          copy.compare(stamped.size(), std::string::npos, before, stamped.size()) == 0);
}

}  // namespace
}  // namespace bbstime

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bbstime;
  FuzzedDataProvider input(data, size);
  testing::MemoryFileSystem memory;
  memory.setEnvironment("BBSTIME_DRIVE_C", "/");
  memory.addDirectory("OUT");
  memory.addDirectory("DIR.SCR");
  memory.addFile("SUB/INNER.SCR", "inner");
  memory.addFile("TIME.INI", iniText(input));
  std::map<std::string, std::string> contents;
  for (const char* name : templateNames) {
    contents[name] = input.ConsumeRandomLengthString(80);
    memory.addFile(name, contents[name]);
    const int copyState = input.ConsumeIntegralInRange(0, 3);  // missing, same length, other
    if (copyState == 0) continue;
    std::string copy(contents[name].size() + (copyState == 3 ? 1 : 0), '=');
    memory.addFile(std::string("OUT/") + name, copy);
  }
  if (input.ConsumeBool()) memory.addFile("LOGIN.SCR", "login");
  if (input.ConsumeIntegralInRange(0, 7) == 0) {
    memory.setFileSizeLimit(input.ConsumeIntegralInRange(0, 100));
  }
  const std::map<std::string, std::string> before = memory.files();

  testing::FaultyFileSystem faulty(memory);
  if (input.ConsumeIntegralInRange(0, 3) == 0) {
    faulty.failAnyCall(input.ConsumeIntegralInRange(1, 120), pick(input, faultErrnos),
                       input.ConsumeIntegralInRange(1, 3));
  }

  std::vector<ClockReading> readings;
  const int readingCount = input.ConsumeIntegralInRange(1, 12);
  for (int i = 0; i < readingCount; ++i) {
    readings.push_back({input.ConsumeIntegralInRange(0, 23), input.ConsumeIntegralInRange(0, 59),
                        input.ConsumeIntegralInRange(0, 59), input.ConsumeIntegralInRange(0, 99)});
  }
  testing::ScriptedClock clock(readings);
  std::vector<std::string> keyScript;
  const int keyCount = input.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < keyCount; ++i) keyScript.push_back(input.ConsumeRandomLengthString(2));
  const int stopAtPoll = input.ConsumeBool() ? input.ConsumeIntegralInRange(1, 20) : 0;

  testing::TestConsole t;
  t.keys.ended = true;  // the problem screen ends when the keys run out
  t.keys.beforePoll = [&](int poll) {
    if (poll == stopAtPoll) setStopRequested(true);
    if (poll <= static_cast<int>(keyScript.size())) {
      if (!keyScript[poll - 1].empty()) t.keys.push(keyScript[poll - 1]);
    } else if (poll > 40 || poll > static_cast<int>(keyScript.size()) + 8) {
      t.keys.push(testing::altX);
    }
  };

  setStopRequested(false);
  int status = -1;
  {
    FileService files(faulty);
    Services services{t.console, clock, files};
    status = runProgram(services);
  }
  setStopRequested(false);

  FUZZ_CHECK(status == 0 || status == 1 || documentedCodes.contains(status));
  if (status > 1) {
    const ByteString row = t.text(t.console.cursorRow());
    FUZZ_CHECK(row.starts_with("Error" + reportNumberText(status) + " "));
  }
  FUZZ_CHECK(memory.openDescriptors() == 0);

  // The template a path is the stamped copy of, under one of the prefixes, or "".
  auto templateOf = [&](const std::string& path) -> std::string {
    for (const char* prefix : {"OUT/", "OUT/X"}) {
      if (path.starts_with(prefix) && contents.contains(path.substr(std::strlen(prefix)))) {
        return path.substr(std::strlen(prefix));
      }
    }
    return "";
  };
  const std::map<std::string, std::string> after = memory.files();
  for (const auto& [path, content] : after) {
    const auto old = before.find(path);
    const std::string name = templateOf(path);
    if (old == before.end()) {
      // Created: an empty LOGIN.SCR, or a copy made empty by the check and stamped since.
      FUZZ_CHECK(path == "LOGIN.SCR" || !name.empty());
      if (path == "LOGIN.SCR") FUZZ_CHECK(content.empty());
      if (!name.empty()) FUZZ_CHECK(holdsOneTimeText(content, "", contents[name]));
      continue;
    }
    if (!name.empty()) {
      FUZZ_CHECK(content.size() == old->second.size());
      FUZZ_CHECK(holdsOneTimeText(content, old->second, contents[name]));
    } else {
      FUZZ_CHECK(content == old->second);  // TIME.INI, templates, LOGIN.SCR, the rest
    }
  }
  return 0;
}
