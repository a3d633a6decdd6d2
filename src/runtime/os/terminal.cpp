#include "runtime/os/terminal.h"

#include <langinfo.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "runtime/console/views.h"
#include "runtime/diagnostics.h"
#include "runtime/os/fd_sink.h"
#include "runtime/os/process.h"
#include "runtime/os/standard_error.h"
#include "runtime/os/terminal_keys.h"

namespace bbstime {

namespace {

// Shared with the signal handlers, so at file scope: one SystemTerminal at a time.
TerminalFlags terminalFlags;
termios crashTermios;
volatile std::sig_atomic_t crashTermiosSaved = 0;
termios rawTermios;
volatile std::sig_atomic_t crashScreenRestore = 0;

constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int crashSignalCount = sizeof crashSignals / sizeof crashSignals[0];

extern "C" void onWindowChange(int) {
  terminalFlags.resized = 1;
  wakeUpFromSignal();
}

// Back from a stop: the shell has had the terminal, so raw mode goes on again and the
// next flush redraws everything.
extern "C" void onContinue(int) {
  const int saved = errno;
  if (crashTermiosSaved) tcsetattr(STDIN_FILENO, TCSANOW, &rawTermios);
  errno = saved;
  terminalFlags.resized = 1;
  wakeUpFromSignal();
}

// Async-signal-safe calls only. SA_RESETHAND has put the default action back, so
// raising the signal again ends the process as it would have without us.
extern "C" void onCrash(int signal) {
  if (crashTermiosSaved) tcsetattr(STDIN_FILENO, TCSANOW, &crashTermios);
  if (crashScreenRestore) {
    if (terminalFlags.alternateScreen) writeAll(STDOUT_FILENO, "\x1b[?1049l");
    writeAll(STDOUT_FILENO, "\x1b[0m\x1b[?25h\r\n");
  }
  raise(signal);
}

bool localeIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0 ||
          std::strcmp(codeset, "utf-8") == 0 || std::strcmp(codeset, "UTF8") == 0);
}

bool outputIsTerminal() {
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) && (term == nullptr || std::strcmp(term, "dumb") != 0);
}

/// Under a service the rows go to the journal at debug: they repeat every minute, and
/// each stamping has its own info line, so a journal kept at info or above stays short.
ByteString lineViewRowPrefix() {
  // Asked only where the journal could be listening.
  if (std::getenv("JOURNAL_STREAM") == nullptr) return {};
  struct stat info {};
  if (::fstat(STDOUT_FILENO, &info) != 0 || !isJournalStream(info)) return {};
  return journalMark(LogPriority::debug);
}

void setTermios(const termios& settings) {
  while (tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

}  // namespace

struct SystemTerminal::Devices {
  FdSink sink{STDOUT_FILENO};
  std::unique_ptr<TerminalView> terminalView;
  std::unique_ptr<LineView> lineView;
  ConsoleView* view = nullptr;
  std::unique_ptr<TerminalKeys> keys;
  bool rawMode = false;
  termios saved{};
  struct sigaction oldWindowChange {};
  struct sigaction oldContinue {};
  struct sigaction oldCrash[crashSignalCount] {};
};

SystemTerminal::SystemTerminal() : devices_(std::make_unique<Devices>()) {
  Devices& d = *devices_;
  const bool utf8 = localeIsUtf8();
  terminalFlags.resized = 0;
  terminalFlags.alternateScreen = 0;
  if (outputIsTerminal()) {
    d.terminalView = std::make_unique<TerminalView>(d.sink, utf8, &terminalFlags);
    d.view = d.terminalView.get();
  } else {
    d.lineView = std::make_unique<LineView>(d.sink, utf8, lineViewRowPrefix());
    d.view = d.lineView.get();
  }
  d.keys = std::make_unique<TerminalKeys>(STDIN_FILENO, utf8);

  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &d.saved) == 0) {
    termios raw = d.saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    crashTermios = d.saved;
    rawTermios = raw;
    crashTermiosSaved = 1;
    // TCSANOW: keys typed during start-up stay waiting.
    setTermios(raw);
    d.rawMode = true;
  }
  crashScreenRestore = d.terminalView ? 1 : 0;

  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = onWindowChange;
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &d.oldWindowChange);
  action.sa_handler = onContinue;
  sigaction(SIGCONT, &action, &d.oldContinue);
  action.sa_handler = onCrash;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int i = 0; i < crashSignalCount; ++i) sigaction(crashSignals[i], &action, &d.oldCrash[i]);
}

SystemTerminal::~SystemTerminal() {
  Devices& d = *devices_;
  if (d.terminalView) d.terminalView->release();
  handBack();
  for (int i = 0; i < crashSignalCount; ++i) sigaction(crashSignals[i], &d.oldCrash[i], nullptr);
  sigaction(SIGWINCH, &d.oldWindowChange, nullptr);
  sigaction(SIGCONT, &d.oldContinue, nullptr);
  crashScreenRestore = 0;
}

ConsoleView& SystemTerminal::view() {
  return *devices_->view;
}

KeySource& SystemTerminal::keys() {
  return *devices_->keys;
}

void SystemTerminal::handBack() {
  Devices& d = *devices_;
  if (!d.rawMode) return;
  crashTermiosSaved = 0;
  setTermios(d.saved);
  d.rawMode = false;
}

}  // namespace bbstime
