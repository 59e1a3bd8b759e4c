// The POSIX terminal console, each run in a child process in a session of
// its own: on a pseudo-terminal that is its controlling terminal, and on the
// standard streams without one. Each call the console waits in or makes is
// interrupted once (EINTR) through the host-call seam: without a stop the run
// goes on unchanged, with the interrupt key noted just before, it ends with
// 255 and "^C".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "test_host.h"
#include "test_process.h"

namespace {

struct Outcome {
  int status;
  std::string shown;  // what reached the terminal or standard output
  std::string midi;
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

  // Runs `tapemill SONG` with `typed` as the keys (terminal) or as standard
  // input (a pipe), the fault set in the child.
  Outcome Run(bool terminal, const std::string& typed, SystemCall call, int nth, HostFault fault) {
    unlink((folder_ + "/SONG.MID").c_str());
    int master = -1;
    int input[2] = {-1, -1};
    if (terminal) {
      master = posix_openpt(O_RDWR | O_NOCTTY);
      EXPECT_GE(master, 0);
      grantpt(master);
      unlockpt(master);
    } else {
      EXPECT_EQ(pipe(input), 0);
      EXPECT_EQ(write(input[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
      close(input[1]);
    }
    const pid_t child = fork();
    if (child == 0) {
      setsid();
      if (chdir(folder_.c_str()) != 0) _exit(98);
      if (terminal) {
        const int slave = open(ptsname(master), O_RDWR);  // the session's controlling terminal
        if (slave < 0) _exit(99);
        close(master);
      } else {
        dup2(input[0], STDIN_FILENO);
      }
      FailSystemCall(call, nth, fault);
      const int status = RunProgram({"SONG"});
      WriteText("shown.txt", StandardOutput());
      _exit(status);
    }
    if (!terminal) close(input[0]);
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
    if (!terminal) shown = ReadText(folder_ + "/shown.txt");
    return {status, shown, ReadText(folder_ + "/SONG.MID")};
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

}  // namespace
