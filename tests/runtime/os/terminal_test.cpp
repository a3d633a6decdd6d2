/*
 * Runs the terminal class in a forked child on a pseudo-terminal and judges it from the parent by
 * the bytes that came out, the way the child ended and the line settings before and after. A gtest
 * failure noted in the child would be lost with it, so a body reports its own checks as an exit
 * code. `runOnPty` does the forking and collecting, and each test supplies the body.
 */
#include "runtime/os/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

namespace bbstime {
namespace {

struct ChildRun {
  std::string output;
  int status = 0;
  termios before{};
  termios after{};
};

// Runs `body` in a child whose standard streams are a fresh pty, keeping the slave
// open here so its settings can be compared once the child is gone. The child's exit
// code is what `body` returns.
ChildRun runOnPty(const char* term, const std::function<int()>& body) {
  ChildRun run;
  int master = -1;
  int slave = -1;
  winsize size{25, 80, 0, 0};
  EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  tcgetattr(slave, &run.before);
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    login_tty(slave);
    // The crash test dies of SIGABRT on purpose, and this keeps it from leaving a core file.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    setenv("TERM", term, 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    // `_exit` keeps the child from running the exit handlers and flushing the stream buffers it
    // inherited from the test run.
    _exit(body());
  }
  char buffer[4096];
  bool exited = false;
  // Output is drained while the child still runs, since a child that filled the pty's buffer would
  // block in its write and never exit. Once `waitpid` has seen the end, polls with no timeout
  // collect what is left, and the first one that yields nothing ends the loop.
  while (true) {
    pollfd readable{master, POLLIN, 0};
    if (poll(&readable, 1, exited ? 0 : 50) > 0) {
      const ssize_t count = read(master, buffer, sizeof buffer);
      if (count > 0) {
        run.output.append(buffer, static_cast<std::size_t>(count));
        continue;
      }
    }
    if (exited) break;
    exited = waitpid(child, &run.status, WNOHANG) == child;
  }
  tcgetattr(slave, &run.after);
  close(master);
  close(slave);
  return run;
}

// Control flags, speeds and the other control characters take no part in the comparison.
bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

bool inRawMode() {
  termios now{};
  tcgetattr(STDIN_FILENO, &now);
  return (now.c_lflag & (ECHO | ICANON | ISIG)) == 0 && (now.c_iflag & IXON) == 0;
}

void drawSmiley(SystemTerminal& terminal) {
  Console console(terminal.view(), terminal.keys());
  console.startConsole();
  console.clearScreen();
  console.printText("\x01 hello");
  console.flush();
  console.restoreDisplay();
  console.flush();
  console.finish();
}

TEST(SystemTerminal, RawWhileAliveAndGivenBackAfter) {
  const ChildRun run = runOnPty("xterm", [] {
    SystemTerminal terminal;
    // Exit code 3 means the mode was not raw once the terminal existed, 4 that it was still raw
    // after being given back. The second `handBack` must change nothing.
    if (!inRawMode()) return 3;
    drawSmiley(terminal);
    terminal.handBack();
    terminal.handBack();
    return inRawMode() ? 4 : 0;
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_TRUE(sameSettings(run.before, run.after));
  EXPECT_NE(run.output.find("\x1b[?25l"), std::string::npos);
  EXPECT_NE(run.output.find("\u263A hello"), std::string::npos);
  EXPECT_NE(run.output.find("\x1b[?25h"), std::string::npos);
}

TEST(SystemTerminal, DumbTerminalGetsPlainLines) {
  const ChildRun run = runOnPty("dumb", [] {
    SystemTerminal terminal;
    drawSmiley(terminal);
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_TRUE(sameSettings(run.before, run.after));
  // Equality over the whole output also proves that no escape sequence was sent.
  EXPECT_EQ(run.output, "\u263A hello\r\n");  // the pty turns the line end into CR LF
}

TEST(SystemTerminal, CrashRestoresTheTerminalAndStillDies) {
  const ChildRun run = runOnPty("xterm", [] {
    SystemTerminal terminal;
    Console console(terminal.view(), terminal.keys());
    console.startConsole();
    console.setDisplayMode(graphicsDisplayMode);
    console.flush();
    std::raise(SIGABRT);
    return 5;
  });
  ASSERT_TRUE(WIFSIGNALED(run.status));
  EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
  EXPECT_TRUE(sameSettings(run.before, run.after));
  const auto entered = run.output.find("\x1b[?1049h");
  ASSERT_NE(entered, std::string::npos);
  const auto left = run.output.find("\x1b[?1049l", entered);
  ASSERT_NE(left, std::string::npos);
  // The search starts where the alternate screen was left, so showing the cursor earlier would not
  // satisfy it.
  EXPECT_NE(run.output.find("\x1b[?25h", left), std::string::npos);
}

}  // namespace
}  // namespace bbstime
