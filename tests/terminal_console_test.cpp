// The POSIX terminal console, each run in a child process in a session of
// its own: on a pseudo-terminal that is its controlling terminal, and on the
// standard streams without one. Each call the console waits in or makes is
// interrupted once (EINTR) through the host-call seam: without a stop the run
// goes on unchanged, with the interrupt key noted just before, it ends with
// 255 and "^C".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_host.h"
#include "test_process.h"

namespace {

struct Outcome {
  int status;
  std::string shown;  // what reached the terminal or standard output
  std::string midi;
  std::string streamed;  // what reached standard output, also beside a terminal
  long inputAt;          // standard input's offset after the run (-1: none)
  bool echoAfter;        // the terminal echoes again after the run
};

enum class Input { Terminal, Pipe, File };

struct RunSetup {
  Input input;
  std::vector<std::string> arguments = {"SONG"};
  unsigned short rows = 0;  // the terminal's size; 0 leaves it unset
};

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class ConsoleRun {
 public:
  ConsoleRun() {
    char folder[] = "/tmp/tapemill-console-XXXXXX";
    folder_ = mkdtemp(folder);
    std::string recording(48, '\0');  // tempo 120, title "T"
    recording[0] = 120;
    recording[5] = 'T';
    recording[6] = '\x9b';
    WriteText(folder_ + "/SONG.REC", recording + "\x90\x3C\x40");
  }
  ~ConsoleRun() { std::system(("rm -rf " + folder_).c_str()); }

  Outcome Run(bool terminal, const std::string& typed, SystemCall call, int nth, HostFault fault) {
    return Run({terminal ? Input::Terminal : Input::Pipe}, typed, call, nth, fault);
  }

  // Runs tapemill with `typed` as the keys (terminal) or as standard input
  // (a pipe or a file), the fault set in the child.
  Outcome Run(const RunSetup& setup, const std::string& typed, SystemCall call, int nth, HostFault fault) {
    const bool terminal = setup.input == Input::Terminal;
    unlink((folder_ + "/SONG.MID").c_str());
    int master = -1;
    int input[2] = {-1, -1};
    if (terminal) {
      master = posix_openpt(O_RDWR | O_NOCTTY);
      EXPECT_GE(master, 0);
      grantpt(master);
      unlockpt(master);
      if (setup.rows > 0) {
        const struct winsize size = {setup.rows, 100, 0, 0};
        EXPECT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
      }
      input[0] = open("/dev/null", O_RDONLY);
    } else if (setup.input == Input::File) {
      WriteText(folder_ + "/typed.txt", typed);
      input[0] = open((folder_ + "/typed.txt").c_str(), O_RDONLY);
    } else {
      EXPECT_EQ(pipe(input), 0);
      EXPECT_EQ(write(input[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
      close(input[1]);
    }
    const pid_t child = fork();
    if (child == 0) {
      setsid();
      if (chdir(folder_.c_str()) != 0) _exit(98);
      int slave = -1;
      if (terminal) {
        slave = open(ptsname(master), O_RDWR);  // the session's controlling terminal
        if (slave < 0) _exit(99);
        close(master);
      }
      dup2(input[0], STDIN_FILENO);
      FailSystemCall(call, nth, fault);
      const int status = RunProgram(setup.arguments);
      ClearSystemCallFaults();
      WriteText("shown.txt", StandardOutput());
      struct termios modes = {};
      const bool echo = slave >= 0 && tcgetattr(slave, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
      const long at = setup.input == Input::File ? static_cast<long>(lseek(STDIN_FILENO, 0, SEEK_CUR)) : -1;
      WriteText("after.txt", std::to_string(at) + " " + std::to_string(echo));
      _exit(status);
    }
    close(input[0]);
    std::string shown;
    int status = -1;
    if (terminal) {
      EXPECT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
      for (;;) {  // drains the terminal's output until the run ends and closes it
        struct pollfd ready = {master, POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0) break;
        char block[4096];
        const ssize_t count = read(master, block, sizeof block);
        if (count <= 0) break;
        shown.append(block, static_cast<size_t>(count));
      }
      close(master);
    }
    int waited = 0;
    EXPECT_EQ(waitpid(child, &waited, 0), child);
    if (WIFEXITED(waited)) status = WEXITSTATUS(waited);
    const std::string streamed = ReadText(folder_ + "/shown.txt");
    if (!terminal) shown = streamed;
    long inputAt = -1;
    int echo = 0;
    std::sscanf(ReadText(folder_ + "/after.txt").c_str(), "%ld %d", &inputAt, &echo);
    return {status, shown, ReadText(folder_ + "/SONG.MID"), streamed, inputAt, echo != 0};
  }

 private:
  std::string folder_;
};

TEST(TerminalConsole, AnInterruptedCallGoesOnOrActsOnTheKeyNotedBeforeIt) {
  ConsoleRun run;
  const Outcome clean = run.Run(false, "(c) me\n", SystemCall::Open, 0, HostFault::Interrupted);
  ASSERT_EQ(clean.status, 0);
  ASSERT_EQ(clean.shown, "SONG.REC => SONG.MID\nCopyright:\nTempo=120\n");
  ASSERT_EQ(clean.midi.size(), 60u);
  const struct {
    const char* what;
    bool terminal;
    SystemCall call;
    int nth;
  } cases[] = {
      {"terminal: setting the modes", true, SystemCall::Tcsetattr, 1},
      {"terminal: the raw mode of the line read", true, SystemCall::Tcsetattr, 2},
      {"terminal: writing", true, SystemCall::Write, 1},
      {"terminal: waiting to write", true, SystemCall::Poll, 1},
      {"terminal: reading a key", true, SystemCall::Read, 3},
      {"standard output: writing", false, SystemCall::Write, 1},
      {"standard output: waiting to write", false, SystemCall::Poll, 1},
      {"standard input: reading", false, SystemCall::Read, 3},
      {"standard input: waiting", false, SystemCall::Poll, 4},
  };
  for (const auto& c : cases) {
    for (HostFault fault : {HostFault::Interrupted, HostFault::InterruptKey}) {
      SCOPED_TRACE(std::string(c.what) + (fault == HostFault::Interrupted ? "" : ", interrupt key"));
      const Outcome outcome = run.Run(c.terminal, c.terminal ? "(c) me\r" : "(c) me\n", c.call, c.nth, fault);
      if (fault == HostFault::Interrupted) {
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.midi, clean.midi);
        if (c.terminal) {
          EXPECT_NE(outcome.shown.find("Copyright:(c) me"), std::string::npos) << outcome.shown;
        } else {
          EXPECT_EQ(outcome.shown, clean.shown);
        }
      } else {
        EXPECT_EQ(outcome.status, 255);
        EXPECT_NE(outcome.shown.find("^C"), std::string::npos) << outcome.shown;
        EXPECT_EQ(outcome.midi, "");
      }
    }
  }
}

// The calls whose failure the console works around rather than reports:
// without /dev/tty or its modes the run takes the standard streams (here
// standard input is empty); without the terminal's size it takes 25 rows; an
// interrupted restore of the modes is made again; a failed seek back of
// standard input leaves it where the block read ended. (The trace waits for
// a key at each record.)
TEST(TerminalConsole, CallsWhoseFailureChangesWhereTheRunTalks) {
  ConsoleRun run;
  const std::string streams = "SONG.REC => SONG.MID\nCopyright:\nTempo=120\n";
  const RunSetup plain = {Input::Terminal};
  const RunSetup traced = {Input::Terminal, {"SONG", "/t"}, 30};
  const RunSetup file = {Input::File};
  const struct {
    const char* what;
    RunSetup setup;
    SystemCall call;
    int nth;
    HostFault fault;
    const char* shownHas;  // on the terminal; null: the run talked on the standard streams
    long inputAt;
    bool echoAfter;
  } cases[] = {
      {"the terminal as the console", plain, SystemCall::Open, 0, HostFault::DeviceFault, "Copyright:(c) me",
       -1, true},
      {"no /dev/tty to open", plain, SystemCall::Open, 1, HostFault::DeviceFault, nullptr, -1, true},
      {"its modes cannot be read", plain, SystemCall::Tcgetattr, 1, HostFault::DeviceFault, nullptr, -1, true},
      {"the bottom row of 30", traced, SystemCall::Open, 0, HostFault::DeviceFault, "\x1b[30;40H", -1, true},
      {"no size: 25 rows", traced, SystemCall::WindowSize, 1, HostFault::DeviceFault, "\x1b[25;40H", -1, true},
      {"the modes put back, interrupted", plain, SystemCall::Tcsetattr, 4, HostFault::Interrupted,
       "Tempo=120", -1, true},
      {"the modes cannot be put back", plain, SystemCall::Tcsetattr, 4, HostFault::DeviceFault, "Tempo=120",
       -1, false},
      {"the rest of standard input given back", file, SystemCall::Open, 0, HostFault::DeviceFault, nullptr, 7,
       false},
      {"given back, interrupted", file, SystemCall::Seek, 2, HostFault::Interrupted, nullptr, 7, false},
      {"cannot be given back", file, SystemCall::Seek, 2, HostFault::DeviceFault, nullptr, 12, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool onTerminal = c.setup.input == Input::Terminal;
    const std::string typed = onTerminal ? "(c) me\r\r\r\r\r\r" : "(c) me\nnext\n";
    const Outcome outcome = run.Run(c.setup, typed, c.call, c.nth, c.fault);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_FALSE(outcome.midi.empty());
    if (c.shownHas == nullptr) {
      EXPECT_EQ(outcome.streamed, streams);  // what is read is not shown again
    } else {
      EXPECT_EQ(outcome.streamed, "");
      EXPECT_NE(outcome.shown.find(c.shownHas), std::string::npos) << outcome.shown;
    }
    EXPECT_EQ(outcome.inputAt, c.inputAt);
    if (onTerminal) {
      EXPECT_EQ(outcome.echoAfter, c.echoAfter);
    }
  }
}

}  // namespace
