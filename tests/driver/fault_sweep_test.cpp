// The whole program under file-system faults: one start-up and two stampings of a small
// set, run once as it is and then again for every call with that call failing, for each
// errno of a table. Whatever fails, no template changes, no copy changes its length or
// holds a mixture of two texts, nothing stays open, and the run ends normally or with
// its report line.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver/program.h"
#include "driver/program_state.h"
#include "driver/time_text.h"
#include "runtime/console/console.h"
#include "runtime/console/keys.h"
#include "runtime/errors.h"
#include "runtime/files/file_service.h"
#include "support/documented_codes.h"
#include "support/fakes.h"
#include "support/faulty_file_system.h"
#include "support/memory_file_system.h"

namespace bbstime {
namespace {

using testing::FaultyFileSystem;
using testing::MemoryFileSystem;
using testing::ScriptedClock;
using testing::SysCall;
using testing::TestConsole;

const std::string timeIni =
    "Output prefix\r\nOUT/\r\nTime format\r\nStandard\r\nInterval\r\nOne\r\n"
    "Templates\r\nA.SCR\r\nB.SCR\r\nC.SCR\r\n[END]\r\n";
const std::string templateA = "Now 00:00 XX, again 00:00 XX.";
const std::string templateB = std::string(300, 'b') + "00:00 XX" + std::string(200, 'c');
// C.SCR is empty and its copy is missing: the check creates it, each stamping cuts it.
const std::vector<std::string> copies = {"OUT/A.SCR", "OUT/B.SCR", "OUT/C.SCR"};
const std::vector<std::string> templateContents = {templateA, templateB, ""};

void seed(MemoryFileSystem& memory) {
  memory.addFile("TIME.INI", timeIni);
  memory.addFile("A.SCR", templateA);
  memory.addFile("B.SCR", templateB);
  memory.addFile("C.SCR", "");
  memory.addFile("OUT/A.SCR", std::string(templateA.size(), 'a'));
  memory.addFile("OUT/B.SCR", std::string(templateB.size(), 'o'));
}

std::string stampedWith(std::string text, const std::string& timeText) {
  for (std::size_t at = text.find("00:00 XX"); at != std::string::npos;
       at = text.find("00:00 XX", at + 8)) {
    text.replace(at, 8, timeText);
  }
  return text;
}

/// A file system whose listings say nothing of each entry's kind, as some do not: the
/// search then asks stat of every name, and the sweep fails those calls too.
class KindlessListings : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  SysResult<std::vector<ListedEntry>> listDirectory(const std::string& path) override {
    auto listing = inner().listDirectory(path);
    for (ListedEntry& entry : listing.value) entry.kind = ListedKind::unknown;
    return listing;
  }
};

/// What one run left behind.
struct Outcome {
  int status = -1;
  std::string reportRow;  // the row the cursor ended on
  std::map<std::string, std::string> files;
  std::vector<std::string> written;  // paths written or cut, repeats of one path merged
  std::size_t openAfterRun = 0;      // descriptors open when runProgram returned
  std::size_t openAtEnd = 0;         // ... and once the file service was gone
  std::vector<SysCall> calls;
};

/// The program over the seeded set: 02:35 PM is stamped first, 02:36 PM next, and Alt-X
/// comes once the second stamping shows (or after many passes, should it never show).
Outcome run(const std::function<void(FaultyFileSystem&)>& arrange, bool kindsListed,
            const FileSpace& space) {
  MemoryFileSystem memory;
  seed(memory);
  // Copying on write, every update asks the free space as well; where no file shares
  // blocks, a stamping asks it at its first copy only.
  memory.setSpace(space);
  KindlessListings kindless(memory);
  FaultyFileSystem faulty(kindsListed ? static_cast<FileSystem&>(memory) : kindless);
  arrange(faulty);
  TestConsole t;
  ScriptedClock clock({ClockReading{14, 35, 10, 0}, ClockReading{14, 36, 10, 0}});
  Outcome out;
  {
    FileService files(faulty, memory);
    Services services{t.console, clock, files};
    t.keys.beforePoll = [&](int poll) {
      if (t.text(18, 43, 50) == "02:36 PM" || poll > 50) t.keys.push(quitKey());
    };
    out.status = runProgram(services);
    out.openAfterRun = memory.openDescriptors();
  }
  out.openAtEnd = memory.openDescriptors();
  out.reportRow = t.text(t.console.cursorRow());
  out.files = memory.files();
  for (const std::string& path : memory.writtenPaths()) {
    if (out.written.empty() || out.written.back() != path) out.written.push_back(path);
  }
  out.calls = faulty.history();
  return out;
}

const char* callName(SysCall call) {
  switch (call) {
    case SysCall::open:
      return "open";
    case SysCall::read:
      return "read";
    case SysCall::write:
      return "write";
    case SysCall::reserve:
      return "reserve";
    case SysCall::seek:
      return "seek";
    case SysCall::fstat:
      return "fstat";
    case SysCall::truncate:
      return "truncate";
    case SysCall::close:
      return "close";
    case SysCall::listDirectory:
      return "listDirectory";
    case SysCall::stat:
      return "stat";
    case SysCall::space:
      return "space";
    default:
      return "other";
  }
}

/// One row of the table: what call k does instead of its work.
struct Fault {
  const char* name;
  int errnum;     // 0: a short write
  int times = 1;  // consecutive calls failing, from call k on
};

const Fault faults[] = {
    {"EIO", EIO},
    {"ENOSPC", ENOSPC},
    {"EDQUOT", EDQUOT},
    {"EFBIG", EFBIG},
    {"EACCES", EACCES},
    {"EPERM", EPERM},
    {"EROFS", EROFS},
    {"EMFILE", EMFILE},
    {"ENFILE", ENFILE},
    {"ENOMEM", ENOMEM},
    {"ENOENT", ENOENT},
    {"EBUSY", EBUSY},
    {"EOPNOTSUPP", EOPNOTSUPP},
    {"EINTR x3", EINTR, 3},
    {"short write", 0},
};

/// Failures that are an answer about the path rather than the system failing: a search
/// that meets one finds no plain file there, and the name is dropped without a word.
/// Any other failure of a search is reported.
bool meansNoPlainFile(int errnum) {
  return errnum == ENOENT || errnum == EACCES || errnum == EPERM;
}

/// Whether `written` is where two stampings of some of the copies, in their order, had
/// got to when the run ended.
bool followsSchedule(const std::vector<std::string>& written) {
  for (unsigned kept = 0; kept < (1u << copies.size()); ++kept) {
    std::vector<std::string> schedule;
    for (int stamping = 0; stamping < 2; ++stamping) {
      for (std::size_t i = 0; i < copies.size(); ++i) {
        if ((kept & (1u << i)) == 0) continue;
        if (schedule.empty() || schedule.back() != copies[i]) schedule.push_back(copies[i]);
      }
    }
    if (written.size() <= schedule.size() &&
        std::equal(written.begin(), written.end(), schedule.begin())) {
      return true;
    }
  }
  return false;
}

/// What the file systems of the sweep say of sharing blocks.
constexpr std::int64_t plentyFree = std::int64_t{1} << 40;
const FileSpace mayShare{false, plentyFree, false};
const FileSpace copiesOnWrite{true, plentyFree, false};
const FileSpace noFileShares{false, plentyFree, true};

void sweep(bool kindsListed, const FileSpace& space, const char* spaceName) {
  SCOPED_TRACE(kindsListed ? "listings tell kinds" : "listings tell no kinds");
  SCOPED_TRACE(spaceName);
  const Outcome clean = run([](FaultyFileSystem&) {}, kindsListed, space);
  ASSERT_EQ(clean.status, 0);
  const std::map<std::string, std::string> originals = {
      {"TIME.INI", timeIni}, {"A.SCR", templateA}, {"B.SCR", templateB}, {"C.SCR", ""}};
  for (const auto& [path, content] : originals) ASSERT_EQ(clean.files.at(path), content);
  for (std::size_t i = 0; i < copies.size(); ++i) {
    ASSERT_EQ(clean.files.at(copies[i]), stampedWith(templateContents[i], "02:36 PM"));
  }
  ASSERT_EQ(clean.files.at("LOGIN.SCR"), "");
  ASSERT_EQ(clean.written, (std::vector<std::string>{"OUT/A.SCR", "OUT/B.SCR", "OUT/C.SCR",
                                                     "OUT/A.SCR", "OUT/B.SCR", "OUT/C.SCR"}));
  const int callCount = static_cast<int>(clean.calls.size());

  int runs = 0;
  int failures = 0;
  for (const Fault& fault : faults) {
    for (int k = 1; k <= callCount; ++k) {
      const SysCall call = clean.calls[k - 1];
      if (fault.errnum == 0 && call != SysCall::write) continue;
      const Outcome got = run(
          [&](FaultyFileSystem& fs) {
            if (fault.errnum != 0) {
              fs.failAnyCall(k, fault.errnum, fault.times);
              return;
            }
            int writes = 0;
            for (int i = 0; i < k; ++i) writes += clean.calls[i] == SysCall::write ? 1 : 0;
            fs.shortWrite(writes, 7);
          },
          kindsListed, space);
      ++runs;
      SCOPED_TRACE(std::string(fault.name) + " on call " + std::to_string(k) + " (" +
                   callName(call) + ")");
      bool ok = true;
      auto check = [&](bool holds, const std::string& what) {
        if (holds) return;
        ok = false;
        ADD_FAILURE() << what;
      };

      // The end: normal, or a documented code shown on the report line.
      if (got.status != 0) {
        check(documentedCodes.contains(got.status),
              "status " + std::to_string(got.status) + " is no documented code");
        check(got.reportRow.starts_with(errorReportText(got.status, 0) + " "),
              "report row '" + got.reportRow + "'");
      }
      // A retried signal or a continued short write changes nothing of the outcome.
      const bool absorbed =
          fault.errnum == 0 ||
          (fault.errnum == EOPNOTSUPP && (call == SysCall::reserve || call == SysCall::space)) ||
          (fault.errnum == EINTR && call == SysCall::space) ||
          (fault.errnum == EINTR && (call == SysCall::read || call == SysCall::write ||
                                     call == SysCall::listDirectory || call == SysCall::stat));
      if (absorbed) {
        check(got.status == 0 && got.files == clean.files, "not the clean outcome");
      }

      for (const auto& [path, content] : originals) {
        check(got.files.contains(path) && got.files.at(path) == content, path + " changed");
      }
      for (std::size_t i = 0; i < copies.size(); ++i) {
        const auto found = got.files.find(copies[i]);
        if (found == got.files.end()) {
          check(i == 2, copies[i] + " is gone");
          continue;
        }
        const std::string& text = found->second;
        const std::string before = i == 0   ? std::string(templateA.size(), 'a')
                                   : i == 1 ? std::string(templateB.size(), 'o')
                                            : std::string();
        check(text == before || text == stampedWith(templateContents[i], "02:35 PM") ||
                  text == stampedWith(templateContents[i], "02:36 PM"),
              copies[i] + " holds neither its old text nor one stamped text");
      }
      if (const auto login = got.files.find("LOGIN.SCR"); login != got.files.end()) {
        check(login->second.empty(), "LOGIN.SCR written");
      }
      check(got.openAtEnd == 0, std::to_string(got.openAtEnd) + " descriptors left open");

      // Writes follow the schedule of the names read and stop where the run stopped.
      check(followsSchedule(got.written), "writes off the schedule");
      // A run that ends normally has done the whole job, unless a search at start-up was
      // told that a name is not there (or not visible), and dropped it as the reader does.
      if (got.status == 0 && got.written != clean.written) {
        check(meansNoPlainFile(fault.errnum) &&
                  (call == SysCall::listDirectory || call == SysCall::stat),
              "status 0 without the whole schedule written");
      }
      if (!ok) ++failures;
    }
  }
  std::cout << "fault sweep (" << (kindsListed ? "kinds listed" : "no kinds listed") << ", "
            << spaceName << "): " << callCount << " calls in the clean run, " << runs
            << " runs with a fault, " << failures << " failed\n";
}

TEST(FaultSweep, EveryFailingCallEndsCleanlyAndTearsNoCopy) {
  sweep(true, mayShare, "blocks may be shared");
  sweep(false, mayShare, "blocks may be shared");
}

TEST(FaultSweep, EveryFailingCallEndsCleanlyOnAFileSystemThatCopiesOnWrite) {
  sweep(true, copiesOnWrite, "copying on write");
}

TEST(FaultSweep, EveryFailingCallEndsCleanlyWhereNoFileSharesBlocks) {
  sweep(true, noFileShares, "no file shares blocks");
}

}  // namespace
}  // namespace bbstime
