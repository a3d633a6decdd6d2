/*
 * Starts a child process on a pseudo-terminal or on three pipes, feeds it input, collects its
 * output and reports how it ended. Both kinds of session take the same path: prepare() turns a
 * Launch into ready arrays, fork() follows, and execChild() sets up the new process while
 * ChildProcess keeps its pid. No thread reads in the background: child output is taken in only by
 * pump(), which the waiting methods call in small steps until a condition, a deadline or the
 * child's end stops them. ChildProcess collects the exit status once and stores it, so a later
 * call gives the same answer. The free functions locate programs, inspect processes and build or
 * alter the texts that tests compare.
 */
#include "e2e/harness.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bbstime::e2e {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Clamped at 0 because poll() takes a negative timeout as "wait for ever". Fractions of a
// millisecond are cut off, so 0 can come back just before `end`.
int remainingMs(Clock::time_point end) {
  auto left = std::chrono::duration_cast<Millis>(end - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Encodes one code point in one to four bytes. U+00F8 takes the two-byte branch: 0xF8 >> 6 is 3,
// giving 0xC3, and 0xF8 & 0x3F is 0x38, giving 0xB8.
std::string appendUtf8(std::string out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

/// argv and envp prepared before fork, so the child only execs.
struct Prepared {
  std::vector<std::string> argvStrings, envStrings;
  // Pointers into the strings above, each array ended by a null pointer as execve() requires. The
  // strings must not be changed or copied away once these are filled.
  std::vector<char*> argv, envp;
  std::string workDir;
  std::optional<unsigned long> fileSizeLimit;
  std::vector<int> ignoredSignals;
  std::vector<int> pendingSignals;
  bool ownSession = false;
};

Prepared prepare(const Launch& launch) {
  Prepared p;
  p.argvStrings = launch.argv.empty() ? std::vector<std::string>{programPath()} : launch.argv;
  // The child's whole environment starts from this list; nothing is inherited from the test
  // process, so a variable set in the developer's shell does not reach the program.
  std::vector<std::pair<std::string, std::string>> env = {
      {"PATH", "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"},
      {"HOME", launch.workDir.empty() ? "/tmp" : launch.workDir.string()},
      {"TERM", "xterm-256color"},
      {"LANG", "C.UTF-8"},
      {"TZ", "UTC"},
      // Harmless for a plain build; a sanitizer build refuses a preloaded faketime
      // without it.
      {"ASAN_OPTIONS", "verify_asan_link_order=0"},
      {"UBSAN_OPTIONS", "print_stacktrace=1"},
  };
  if (!launch.fakeTime.empty()) {
    std::string library = fakeTimeLibrary();
    if (library.empty()) throw std::runtime_error("libfaketime is not installed");
    env.emplace_back("LD_PRELOAD", library);
    env.emplace_back("FAKETIME", launch.fakeTime);
  }
  // An extra variable replaces the entry of the same name instead of adding a second one, so a
  // test can override any default, such as TERM=dumb over xterm-256color.
  for (const auto& [name, value] : launch.extraEnv) {
    bool replaced = false;
    for (auto& entry : env)
      if (entry.first == name) entry.second = value, replaced = true;
    if (!replaced) env.emplace_back(name, value);
  }
  for (const auto& [name, value] : env) {
    // Dropped last, so with hostZone set even a TZ from extraEnv does not reach the child.
    if (!(launch.hostZone && name == "TZ")) p.envStrings.push_back(name + "=" + value);
  }
  // Taken only now that both string vectors are complete: a later push_back could move the strings
  // and leave these pointers dangling. Returning `p` keeps them valid, since moving a vector hands
  // over its storage without moving the elements.
  for (auto& s : p.argvStrings) p.argv.push_back(s.data());
  p.argv.push_back(nullptr);
  for (auto& s : p.envStrings) p.envp.push_back(s.data());
  p.envp.push_back(nullptr);
  p.workDir = launch.workDir.string();
  p.fileSizeLimit = launch.fileSizeLimit;
  p.ignoredSignals = launch.ignoredSignals;
  p.pendingSignals = launch.pendingSignals;
  p.ownSession = launch.ownSession;
  return p;
}

/// In the forked child: clean signal state, directory, exec. Never returns.
[[noreturn]] void execChild(const Prepared& p) {
  // An ignored signal stays ignored across fork and exec. PipeSession ignores SIGPIPE in the test
  // process, and without this line the program would start that way too.
  signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int ignored : p.ignoredSignals) signal(ignored, SIG_IGN);
  sigset_t pending;
  sigemptyset(&pending);
  // Blocked before being raised; the other way round, the default action could end the child
  // before exec. Both the mask and the pending signals survive execve(), so the program starts
  // with them waiting.
  for (int signalNumber : p.pendingSignals) sigaddset(&pending, signalNumber);
  sigprocmask(SIG_BLOCK, &pending, nullptr);
  for (int signalNumber : p.pendingSignals) raise(signalNumber);
  // _exit() skips the exit handlers and stdio buffers copied from the test process. Each failed
  // step has its own code: 126 for the directory, 124 for the size limit, 125 for the terminal and
  // 127 for exec.
  if (!p.workDir.empty() && chdir(p.workDir.c_str()) != 0) _exit(126);
  if (p.fileSizeLimit) {
    // Soft and hard limit are set alike, so an unprivileged program cannot raise its own limit
    // again.
    rlimit limit{*p.fileSizeLimit, *p.fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
  }
  execve(p.argv[0], p.argv.data(), p.envp.data());
  _exit(127);
}

// Exactly one of `exited` and `signal` is set for a process that ended, which is what describe()
// relies on to choose its wording.
ExitStatus decode(int raw) {
  ExitStatus s;
  if (WIFEXITED(raw)) {
    s.exited = true;
    s.code = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    s.signal = WTERMSIG(raw);
  }
  return s;
}

// write() may take only part of the bytes, so the loop goes on from `done`. An interrupted call is
// repeated; any other error throws.
void writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("write to child");
    done += static_cast<size_t>(n);
  }
}

/// Ends a child the harness gave up on, and returns its status marked as timed out.
ExitStatus killAndReap(pid_t pid) {
  kill(pid, SIGKILL);
  int raw = 0;
  // SIGKILL can be neither caught nor ignored, so this wait has no deadline of its own. It is
  // repeated only when a signal interrupts it.
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  ExitStatus s = decode(raw);
  s.timedOut = true;
  return s;
}

/// Reads with `pump` until `done()` holds (true), `deadline` passes, or the child has
/// ended (`running()` false) with nothing left to read (false).
template <typename Pump, typename Running>
bool waitWhileReading(const std::function<bool()>& done, Millis deadline, Pump pump,
                      Running running) {
  auto end = Clock::now() + deadline;
  while (true) {
    if (done()) return true;
    // The deadline is checked after `done`, so even a deadline of 0 ms asks the condition once.
    // Reads wait 20 ms at most, which bounds how late a child's end is noticed when no output
    // comes.
    int left = remainingMs(end);
    if (left == 0) return false;
    // A child that has ended and left nothing unread can no longer change anything.
    if (!pump(Millis(left < 20 ? left : 20)) && !running()) return done();
  }
}

}  // namespace

void ChildProcess::signal(int signalNumber) {
  // Once the child is reaped its pid may belong to another process, and kill() with -1 would
  // address every process it may signal. Both are ruled out here.
  if (pid_ > 0 && !status_) ::kill(pid_, signalNumber);
}

bool ChildProcess::running() {
  if (pid_ <= 0 || status_) return false;
  int raw = 0;
  // WNOHANG returns 0 while the child lives. The result is stored because the system hands out an
  // exit status only once.
  if (waitpid(pid_, &raw, WNOHANG) == pid_) status_ = decode(raw);
  return !status_;
}

// May be called repeatedly: after the first call the stored status is returned without another
// kill. A child that was never started gives a default ExitStatus.
ExitStatus ChildProcess::stop() {
  if (pid_ > 0 && !status_) status_ = killAndReap(pid_);
  return status_.value_or(ExitStatus{});
}

// ---------------------------------------------------------------- lookup

ProgramForNobody::ProgramForNobody() {
  std::filesystem::copy_file(programPath(), path());
  // On a directory the execute bit is the right to pass through it, which user 65534 needs to
  // reach the copy inside. `add` leaves the other permission bits as they are.
  std::filesystem::permissions(bin_.path(), std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
}

std::vector<std::string> ProgramForNobody::nobodyPrefix() {
  // The closing "--" ends setpriv's own options, so that arguments such as "--help" placed after
  // the program go to the program.
  return {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

Launch ProgramForNobody::asNobody(const std::vector<std::string>& arguments,
                                  const std::filesystem::path& workDir) const {
  Launch l;
  // setpriv replaces itself with the program by exec, so the pid stays the same and signals sent
  // to the session still reach the program.
  l.argv = nobodyPrefix();
  l.argv.push_back(path());
  l.argv.insert(l.argv.end(), arguments.begin(), arguments.end());
  l.workDir = workDir;
  return l;
}

std::string programPath() {
  const char* fromEnv = std::getenv("BBSTIME_BINARY");
  // A variable that is set but empty counts as unset.
  return fromEnv && *fromEnv ? fromEnv : "./build/bbstime";
}

std::string fakeTimeLibrary() {
  glob_t found{};
  std::string library;
  for (const char* pattern :
       {"/usr/lib/*/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1",
        "/usr/local/lib/faketime/libfaketime.so.1"}) {
    if (glob(pattern, 0, nullptr, &found) == 0 && found.gl_pathc > 0) library = found.gl_pathv[0];
    globfree(&found);
    if (!library.empty()) break;
  }
  return library;
}

std::string describe(const ExitStatus& status) {
  std::ostringstream out;
  if (status.exited)
    out << "exit status " << status.code;
  else if (status.signal)
    out << "killed by signal " << status.signal;
  else
    out << "no status";
  if (status.timedOut) out << " (killed by the harness at the deadline)";
  return out.str();
}

// Signal n is bit n - 1 of the result, so SIGTERM (15) is 0x4000. The command name is checked
// first because the same pid runs the test's own code after fork, and possibly setpriv, before it
// becomes the program.
unsigned long long caughtSignals(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream comm(proc + "/comm");
  std::string name;
  if (!std::getline(comm, name) || name != "bbstime") return 0;
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    // The tab after the seven characters of "SigCgt:" is skipped by stoull(), which reads the rest
    // as hexadecimal.
    if (line.starts_with("SigCgt:")) return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

// Compared field by field because a memcmp of the whole structure would also take in padding
// bytes, whose content means nothing.
bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

std::string iniLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// ---------------------------------------------------------------- PtySession

PtySession::PtySession(const Launch& launch) {
  Prepared p = prepare(launch);
  winsize size{};
  size.ws_row = launch.rows;
  size.ws_col = launch.columns;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
  // If the program held a copy of the master, closing ours in hangUp() would not make the terminal
  // go away.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  // Read before the child exists, so this is the state the program finds and should hand back.
  if (tcgetattr(slave_, &before_) != 0) fail("tcgetattr");
  if (!launch.typeAhead.empty()) writeAll(master_, launch.typeAhead);

  rows_ = launch.rows;
  columns_ = launch.columns;
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm keeps the pointer to this table instead of copying it, so it has to outlive every
  // session; hence static.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &PtySession::onTermProp;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Without this libvterm refuses a switch to the alternate screen, and altScreen() would stay
  // false even if the program asked for one.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    close(master_);
    // Starts a new session with the slave as controlling terminal and as descriptors 0, 1 and 2.
    // That is what lets a hang-up reach the program as SIGHUP.
    if (login_tty(slave_) != 0) _exit(125);
    execChild(p);
  }
  child_.start(pid);
}

PtySession::~PtySession() {
  child_.stop();
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (vt_) vterm_free(vt_);
}

// Static because libvterm calls it through a plain C pointer; `self` is the session given at
// registration. Returning 1 reports the property as accepted.
int PtySession::onTermProp(VTermProp prop, VTermValue* value, void* self) {
  auto* session = static_cast<PtySession*>(self);
  if (prop == VTERM_PROP_CURSORVISIBLE) session->cursorVisible_ = value->boolean;
  if (prop == VTERM_PROP_ALTSCREEN) session->altScreen_ = value->boolean;
  return 1;
}

bool PtySession::pump(Millis wait) {
  pollfd p{master_, POLLIN, 0};  // after a hang-up (fd -1) this only waits
  int ready = poll(&p, 1, static_cast<int>(wait.count()));
  if (ready <= 0 || master_ < 0) return false;
  char buffer[65536];
  ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  output_.append(buffer, static_cast<size_t>(n));
  // The same bytes go to the raw log and to the screen model. A character split between two reads
  // is completed by libvterm, which keeps its decoding state between calls.
  vterm_input_write(vt_, buffer, static_cast<size_t>(n));
  return true;
}

bool PtySession::waitFor(const std::function<bool()>& done, Millis deadline) {
  return waitWhileReading(
      done, deadline, [this](Millis wait) { return pump(wait); }, [this] { return running(); });
}

// Each chunk restarts the quiet period. With the defaults, a program writing every 100 ms never
// reaches 150 ms of silence, and the call returns after 5 s.
void PtySession::settle(Millis quiet, Millis deadline) {
  auto end = Clock::now() + deadline;
  auto lastByte = Clock::now();
  while (Clock::now() < end && Clock::now() - lastByte < quiet) {
    if (pump(10ms)) lastByte = Clock::now();
  }
}

std::string PtySession::text(int row, int first, int last) const {
  std::string out;
  // Both ends are included: columns 30 to 50 give 21 characters, the length of "Actual Time: 02:34
  // PM". A shorter time is therefore followed by blanks in the result.
  for (int column = first; column <= last; ++column) {
    char32_t cp = codePoint(row, column);
    out = appendUtf8(std::move(out), cp == 0 ? U' ' : cp);
  }
  return out;
}

char32_t PtySession::codePoint(int row, int column) const {
  VTermScreenCell cell{};
  // Callers count from 1, libvterm from 0. Outside the screen the cell is left untouched, so its
  // zeroed content reads as empty.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.chars[0];
}

int PtySession::foreground(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  // The default is a flag kept beside the colour's type, so it must be tested before the type. -2
  // stands for a direct RGB colour, which has no index.
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) return -1;
  return VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : -2;
}

int PtySession::background(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) return -1;
  return VTERM_COLOR_IS_INDEXED(&cell.bg) ? cell.bg.indexed.idx : -2;
}

bool PtySession::blinking(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.attrs.blink;
}

std::pair<int, int> PtySession::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

void PtySession::send(const std::string& bytes) {
  writeAll(master_, bytes);
}

void PtySession::hangUp() {
  if (master_ >= 0) close(master_);
  // Marks the side as gone: pump() then only waits, a second call does nothing and the destructor
  // does not close the number again.
  master_ = -1;
}

void PtySession::scribble(const std::string& bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

// Asks through the slave descriptor kept open here, so it also works after the child has ended.
termios PtySession::settingsNow() const {
  termios now{};
  if (tcgetattr(slave_, &now) != 0) fail("tcgetattr");
  return now;
}

ExitStatus PtySession::waitExit(Millis deadline) {
  // Reading goes on during the wait because a child blocked on a full terminal buffer could never
  // end. If the deadline passes first, stop() kills it.
  auto end = Clock::now() + deadline;
  while (running() && Clock::now() < end) pump(10ms);
  const ExitStatus status = child_.stop();
  // What the child wrote last may still sit in the terminal's buffer.
  while (pump(50ms)) {
  }
  return status;
}

// ---------------------------------------------------------------- PipeSession

PipeSession::PipeSession(const Launch& launch) {
  ::signal(SIGPIPE, SIG_IGN);  // a write to a child that has gone must fail, not kill us
  Prepared p = prepare(launch);
  int in[2], out[2], err[2];
  // Close-on-exec keeps the pipes' original descriptors out of the program. If it inherited the
  // writing end of its own input, closeInput() would never produce an end of file.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    fail("pipe");
  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    // The copies made by dup2() do not carry the close-on-exec flag, so 0, 1 and 2 stay open in
    // the program.
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (p.ownSession) setsid();
    execChild(p);
  }
  child_.start(pid);
  // The child's ends must be closed here as well. While we held the writing ends, the output pipes
  // would never report their end, and a held reading end would keep writes to a dead child from
  // failing.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  out_fd_ = out[0];
  err_fd_ = err[0];
}

PipeSession::~PipeSession() {
  child_.stop();
  for (int fd : {in_, out_fd_, err_fd_})
    if (fd >= 0) close(fd);
}

bool PipeSession::pump(Millis wait) {
  pollfd fds[2];
  int count = 0;
  // Only open pipes are polled. With both closed, poll() gets no entries and simply waits out its
  // time, so callers' loops do not spin.
  if (out_fd_ >= 0) fds[count++] = {out_fd_, POLLIN, 0};
  if (err_fd_ >= 0) fds[count++] = {err_fd_, POLLIN, 0};
  if (poll(fds, static_cast<nfds_t>(count), static_cast<int>(wait.count())) <= 0) return false;
  bool got = false;
  for (int i = 0; i < count; ++i) {
    // The end of a pipe can come as POLLHUP without POLLIN; it still has to be read, as the 0
    // returned is what closes the descriptor below.
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[65536];
    ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
    // Noted before the descriptor is closed and set to -1, since the comparison would no longer
    // hold afterwards.
    bool isOut = fds[i].fd == out_fd_;
    if (n <= 0) {
      close(fds[i].fd);
      (isOut ? out_fd_ : err_fd_) = -1;
      continue;
    }
    (isOut ? out_ : err_).append(buffer, static_cast<size_t>(n));
    got = true;
  }
  return got;
}

bool PipeSession::waitFor(const std::function<bool()>& done, Millis deadline) {
  return waitWhileReading(
      done, deadline, [this](Millis wait) { return pump(wait); }, [this] { return running(); });
}

std::vector<std::string> PipeSession::lines() const {
  std::vector<std::string> result;
  size_t start = 0;
  // Text after the last line feed is left out until its line is complete: "a\r\nb\nc" gives "a"
  // and "b".
  for (size_t end; (end = out_.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = out_.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    result.push_back(line);
  }
  return result;
}

bool PipeSession::hasLine(const std::function<bool(const std::string&)>& match) const {
  for (const auto& line : lines())
    if (match(line)) return true;
  return false;
}

void PipeSession::send(const std::string& bytes) {
  writeAll(in_, bytes);
}

void PipeSession::closeInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void PipeSession::closeOutput() {
  // As no reader is left, the program's next write raises SIGPIPE, which execChild() put back to
  // its default action, unless the program or Launch::ignoredSignals says otherwise.
  if (out_fd_ >= 0) close(out_fd_);
  out_fd_ = -1;
}

ExitStatus PipeSession::waitExit(Millis deadline) {
  auto end = Clock::now() + deadline;
  while (running() && Clock::now() < end) pump(10ms);
  const ExitStatus status = child_.stop();
  // Until both pipes close; a descendant holding them open must not hold us for ever.
  auto drainEnd = Clock::now() + 2s;
  while ((out_fd_ >= 0 || err_fd_ >= 0) && Clock::now() < drainEnd) pump(50ms);
  return status;
}

// ---------------------------------------------------------------- helpers

std::string screenDump(const PtySession& session) {
  std::string dump = "\n";
  for (int row = 1; row <= session.rows(); ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", row);
    dump += label + session.text(row, 1, session.columns()) + "|\n";
  }
  return dump;
}

std::string timeIni(const std::string& prefix, const std::string& format,
                    const std::string& interval, const std::vector<std::string>& templates) {
  std::vector<std::string> lines = {"Output prefix", prefix,   "Time format",     format,
                                    "Interval",      interval, "Template screens"};
  lines.insert(lines.end(), templates.begin(), templates.end());
  lines.push_back("[END]");
  return iniLines(lines);
}

std::string stamped(std::string content, const std::string& timeText) {
  const std::string placeholder = "00:00 XX";
  // The search resumes behind the inserted text; a `timeText` that itself contained the
  // placeholder would otherwise be replaced without end.
  for (size_t at = 0; (at = content.find(placeholder, at)) != std::string::npos;
       at += timeText.size())
    content.replace(at, placeholder.size(), timeText);
  return content;
}

std::string nextMinute(const std::string& timeText) {
  int hour = std::stoi(timeText.substr(0, 2));
  int minute = std::stoi(timeText.substr(3, 2)) + 1;
  // Whatever follows "HH:MM" is kept, and only exactly " AM" or " PM" selects the 12-hour rules.
  std::string suffix = timeText.substr(5);
  bool twelveHour = suffix == " AM" || suffix == " PM";
  if (minute == 60) {
    minute = 0;
    ++hour;
    // AM and PM change on reaching 12, not on leaving it: "11:59 AM" becomes "12:00 PM", while
    // "12:59 PM" becomes "01:00 PM". In 24-hour form "23:59" becomes "00:00".
    if (twelveHour && hour == 12) suffix = suffix == " AM" ? " PM" : " AM";
    if (twelveHour && hour == 13) hour = 1;
    if (!twelveHour && hour == 24) hour = 0;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d%s", hour, minute, suffix.c_str());
  return text;
}

}  // namespace bbstime::e2e
