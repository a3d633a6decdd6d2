/// Runs the real program for end-to-end tests: in a pseudo-terminal of 80 x 25 whose
/// output is read back through libvterm, or with pipes for the line view. Every wait
/// is "until a condition holds or a deadline passes"; nothing sleeps a fixed time.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace bbstime::e2e {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

using testing::TempDir;

/// The program under test: env BBSTIME_BINARY, else ./build/bbstime.
std::string programPath();
/// libfaketime's preload library, or "" when it is not installed.
std::string fakeTimeLibrary();

/// How to start a process.
struct Launch {
  std::vector<std::string> argv;  ///< argv[0] is the path executed; empty = programPath()
  std::filesystem::path workDir;  ///< current directory of the child; empty = inherit
  std::string fakeTime;           ///< FAKETIME value ("@2026-12-21 14:34:58"); "" = real clock
  std::vector<std::pair<std::string, std::string>> extraEnv;
  /// No TZ (otherwise UTC): the child takes the host's zone, /etc/localtime.
  bool hostZone = false;
  std::optional<unsigned long> fileSizeLimit;  ///< RLIMIT_FSIZE of the child, in bytes
  /// Keys typed before the child starts (a terminal only): already waiting in the
  /// terminal's input when the program begins.
  std::string typeAhead;
  /// Size of the pseudo-terminal; cells outside it read as empty.
  unsigned short rows = 25, columns = 80;
  /// Signals the child starts with ignored, as nohup or a service manager leaves them.
  std::vector<int> ignoredSignals;
  /// Signals sent to the child before it runs the program, held back by its signal
  /// mask: they arrive the moment the program takes them.
  std::vector<int> pendingSignals;
  /// A pipe session's child in a session of its own: no controlling terminal, as under a
  /// service manager.
  bool ownSession = false;
};

/// A copy of the program that user 65534 may run (the build tree may be closed to other
/// users), and launches of it as that user.
class ProgramForNobody {
 public:
  ProgramForNobody();
  std::string path() const { return (bin_.path() / "bbstime").string(); }
  /// As user and group 65534 with no supplementary groups, in `workDir`.
  Launch asNobody(const std::vector<std::string>& arguments,
                  const std::filesystem::path& workDir) const;
  /// What runs a command as that user: put before the command.
  static std::vector<std::string> nobodyPrefix();

 private:
  TempDir bin_;
};

/// How a process ended.
struct ExitStatus {
  bool exited = false;    ///< ended through exit()
  int code = -1;          ///< exit code when exited
  int signal = 0;         ///< terminating signal, when killed by one
  bool timedOut = false;  ///< the harness killed it at the deadline
};
std::string describe(const ExitStatus& status);

/// The child process of a session: its pid and, once reaped, how it ended.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void start(pid_t pid) { pid_ = pid; }
  pid_t pid() const { return pid_; }
  void signal(int signalNumber);
  /// True while the child has not ended (reaps it when it has).
  bool running();
  /// Kills the child if it still runs; how it ended.
  ExitStatus stop();

 private:
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
};

/// A process in a real pseudo-terminal, 25 rows by 80 columns unless asked otherwise. The slave
/// side stays open here too, so the terminal settings can be compared before and after the run.
class PtySession {
 public:
  explicit PtySession(const Launch& launch);
  ~PtySession();  ///< kills the child if it still runs
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  /// Reads the terminal until `done()` holds (true), or `deadline` passes or the child
  /// has ended with nothing left to read (false). `done` is asked before any read and
  /// after every chunk.
  bool waitFor(const std::function<bool()>& done, Millis deadline = 10s);
  /// Reads until no byte arrives for `quiet` or `deadline` passes.
  void settle(Millis quiet = 150ms, Millis deadline = 5s);

  /// Text of `row`, columns `first`..`last` (all 1-based, inclusive), as UTF-8; an
  /// empty cell reads as a blank.
  std::string text(int row, int first = 1, int last = 80) const;
  /// Code point of one cell (0 for an empty cell).
  char32_t codePoint(int row, int column) const;
  /// ANSI colour index of a cell's foreground / background, -1 for the default.
  int foreground(int row, int column) const;
  int background(int row, int column) const;
  bool blinking(int row, int column) const;
  /// 1-based cursor position.
  std::pair<int, int> cursor() const;
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  bool cursorVisible() const { return cursorVisible_; }
  bool altScreen() const { return altScreen_; }
  /// Everything the child wrote so far.
  const std::string& output() const { return output_; }

  void send(const std::string& bytes);
  /// Feeds `bytes` to the local screen only, as if the terminal had drawn them: spoils
  /// the picture so a test can see whether the program draws it again.
  void scribble(const std::string& bytes);
  void signal(int signalNumber) { child_.signal(signalNumber); }
  /// Closes the master side: the terminal goes away under the program (hang-up).
  /// Nothing more is read afterwards.
  void hangUp();
  bool running() { return child_.running(); }
  /// Reads the terminal until the child ends or `deadline` passes; then kills it.
  /// Reads what is left after the end, so the screen is complete afterwards.
  ExitStatus waitExit(Millis deadline = 10s);

  /// Terminal settings of the slave before the start and now.
  const termios& settingsBefore() const { return before_; }
  termios settingsNow() const;
  pid_t pid() const { return child_.pid(); }

 private:
  /// One read of the master, waiting at most `wait`; false when nothing came.
  bool pump(Millis wait);
  static int onTermProp(VTermProp prop, VTermValue* value, void* self);

  int master_ = -1;
  int slave_ = -1;
  ChildProcess child_;
  termios before_{};
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_ = 25, columns_ = 80;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  std::string output_;
};

/// The signals a process catches with a handler (SigCgt of /proc/PID/status), once it
/// runs the program (its command name is "bbstime"); 0 before.
unsigned long long caughtSignals(pid_t pid);

/// Compares the fields of termios that a program may change.
bool sameSettings(const termios& a, const termios& b);

/// A process with pipes for standard input and output (the line view). Standard error
/// is collected apart.
class PipeSession {
 public:
  explicit PipeSession(const Launch& launch);
  ~PipeSession();
  PipeSession(const PipeSession&) = delete;
  PipeSession& operator=(const PipeSession&) = delete;

  /// Reads output until `done()` holds (true), or `deadline` passes or the child has
  /// ended with nothing left to read (false).
  bool waitFor(const std::function<bool()>& done, Millis deadline = 10s);
  /// Complete lines written to standard output so far (without their line ends).
  std::vector<std::string> lines() const;
  bool hasLine(const std::function<bool(const std::string&)>& match) const;
  const std::string& output() const { return out_; }
  const std::string& errors() const { return err_; }

  void send(const std::string& bytes);
  /// Closes standard input: the program sees end of file.
  void closeInput();
  /// Closes the reading end of standard output: the program's next write fails.
  void closeOutput();
  void signal(int signalNumber) { child_.signal(signalNumber); }
  bool running() { return child_.running(); }
  ExitStatus waitExit(Millis deadline = 10s);
  pid_t pid() const { return child_.pid(); }

 private:
  bool pump(Millis wait);

  int in_ = -1, out_fd_ = -1, err_fd_ = -1;
  ChildProcess child_;
  std::string out_, err_;
};

/// TIME.INI text from its lines, each ended by CR LF.
std::string iniLines(const std::vector<std::string>& lines);
/// A TIME.INI laid out like the worked example: the seven heading/value lines, the
/// template names, "[END]".
std::string timeIni(const std::string& prefix, const std::string& format,
                    const std::string& interval, const std::vector<std::string>& templates);
/// `content` with every "00:00 XX" replaced by `timeText`.
std::string stamped(std::string content, const std::string& timeText);
/// The time text one minute after `timeText` (24-hour or 12-hour form).
std::string nextMinute(const std::string& timeText);
/// Every row of the terminal, numbered, for failure messages.
std::string screenDump(const PtySession& session);

}  // namespace bbstime::e2e
