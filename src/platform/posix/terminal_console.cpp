// The terminal console's device: the screen and keyboard are the controlling
// terminal (/dev/tty), so redirecting the standard streams changes neither. Row 25 of
// the screen is the terminal's bottom row; the cursor wraps after column 80
// also on a wider terminal. From the first console operation to the end of
// the run the terminal does not echo (the program echoes what it reads, and
// keys typed ahead are not shown twice), and it is in raw mode while a line
// is read; its modes are put back on every way out, and while the process is
// stopped (Ctrl-Z). A run that reads no key leaves them as they are.
//
// Job control: only the terminal's foreground process group sets or puts
// back the terminal's modes. A run continued in the background (bg) runs on
// without touching them; when it next reads a key from the background the
// system stops it (SIGTTIN), and in the foreground again (fg) it sets its
// modes and shows the line being read again on a fresh line.
//
// Sent to the terminal, besides the text itself:
//   CR LF                      line end, and the wrap after column 80
//   ESC [ row ; column H       cursor position, sent only before the next text or line read
//   BS SP BS                   erase the character before the cursor (twice for a double-width one)
//   ESC [ A  ESC [ column G    up to a column of the row above (erase across a wrap)
//   ESC [ B  ESC [ 1 G         down to column 1 (after showing a character again there)
//   SP... CR ESC [ K           a fresh line to show the line read again: one space short
//                              of the terminal's width, which wraps only when the cursor
//                              is not in column 1, then back to column 1 and clear the row
// Read from the keyboard: bytes, which the line editor takes apart; in raw
// mode the terminal's suspend key (Ctrl-Z) stops the job as SIGTSTP does.
//
// Without a terminal, text goes to standard output (in the shared console's
// stream form, line ends as LF) and lines come from standard input, exactly
// one line each: from a regular file a block is read and what follows the
// line is given back by a seek, from a pipe bytes are read one at a time up
// to the line end, so that whatever reads standard input next finds the
// next line.
//
// Every wait (for a key, for room to write) also ends on a noted stop. Once
// the run is ending, a write waits at most kEndingWriteMs for room and drops
// what does not go out by then: a terminal or pipe that takes nothing cannot
// hold the end of the run.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/console_device.h"
#include "platform/escape_sequences.h"
#include "platform/failure.h"
#include "platform/host_files.h"
#include "platform/posix/system_calls_posix.h"
#include "platform/posix/waiting_posix.h"
#include "platform/stop_requests.h"

namespace {

constexpr int kKeyWaitMs = 100;      // tells a lone Esc from an escape sequence
constexpr int kEndingWriteMs = 250;  // the longest wait for room once the run is ending

struct TerminalDevice {
  bool terminal;                   // /dev/tty is open; otherwise the standard streams
  int fd;                          // the terminal, or -1
  struct termios saved;            // modes before the run
  struct termios quiet;            // the run's modes outside a line read: no echo
  struct termios raw;              // while a line is read
  volatile sig_atomic_t modesSet;     // the terminal's modes are the run's and must be put back
  volatile sig_atomic_t modesWanted;  // the run's modes belong on the terminal while it is in front
  volatile sig_atomic_t reading;      // a line is read: raw mode is the run's mode
  volatile sig_atomic_t redrawDue;    // continued while a line is read: show it again
  unsigned char in[4096];             // standard input, read ahead within a regular file
  size_t inNext;
  size_t inEnd;
  int inputSeekable;                  // standard input: 1 a regular file, 0 not, -1 not yet known
};

TerminalDevice device = {false, -1, {}, {}, {}, 0, 0, 0, 0, {}, 0, 0, -1};

[[noreturn]] void FailConsole(int hostError, IoDirection direction) {
  const bool reading = direction == IoDirection::Reading;
  NoteFailure(FailureCause::HostError,
              device.terminal ? "the terminal" : reading ? "standard input" : "standard output", -1,
              hostError);
  FailRun(ErrorCodeFor(hostError, direction, nullptr),
          direction == IoDirection::Writing ? FailStep::ConsoleWrite : FailStep::ConsoleRead);
}

bool InForeground() { return tcgetpgrp(device.fd) == getpgrp(); }

// Sets the run's modes when the process is in the terminal's foreground,
// again after an interruption; from the background they are set once it is
// in front again.
void SetModes(const struct termios& modes) {
  if (!InForeground()) return;
  while (SysTcsetattr(device.fd, TCSANOW, &modes) != 0) {
    if (errno != EINTR) FailConsole(errno, IoDirection::Reading);
    ActOnStopRequests();
  }
  device.modesSet = 1;
}

// Sets modes on the way out or from a signal handler: never stopped for it
// (SIGTTOU blocked), and only from the foreground, whose terminal it is.
// Async-signal-safe.
bool SetModesQuietly(const struct termios& modes) {
  if (!InForeground()) return false;
  sigset_t output, previous;
  sigemptyset(&output);
  sigaddset(&output, SIGTTOU);
  sigprocmask(SIG_BLOCK, &output, &previous);
  int result;
  while ((result = SysTcsetattr(device.fd, TCSANOW, &modes)) != 0 && errno == EINTR) {
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result == 0;
}

int TerminalRows() {
  struct winsize size;
  if (SysGetWindowSize(device.fd, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return kScreenRows;
}

int TerminalColumns() {
  struct winsize size;
  if (SysGetWindowSize(device.fd, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kScreenColumns;
}

// Shows the line being read again, after the process was continued in the
// foreground, on a fresh line.
void ShowLineAgain() {
  device.redrawDue = 0;
  char fresh[512];
  int spaces = TerminalColumns() - 1;
  if (spaces > static_cast<int>(sizeof fresh) - 4) spaces = static_cast<int>(sizeof fresh) - 4;
  std::memset(fresh, ' ', static_cast<size_t>(spaces));
  std::memcpy(fresh + spaces, "\r\x1b[K", 4);
  ConsoleShowLineAgain(fresh, static_cast<size_t>(spaces) + 4);
}

// One byte from the terminal; -1 at its end (hang-up) or when `waitMs` passed
// without a key (waitMs < 0: wait for ever). A read from the background
// stops the process (SIGTTIN) until it is in front again.
int ReadTerminalByte(int waitMs) {
  for (;;) {
    ActOnStopRequests();  // before a read that, from the background, stops the process
    if (!device.modesSet) SetModes(device.raw);
    if (device.redrawDue && device.modesSet) ShowLineAgain();
    unsigned char byte;
    const ssize_t count = SysRead(device.fd, &byte, 1);
    if (count == 1) return byte;
    if (count == 0) return -1;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) FailConsole(errno, IoDirection::Reading);
    const WaitResult waited = WaitForDescriptor(device.fd, POLLIN, waitMs);
    if (waited == WaitResult::Failed) FailConsole(LastHostError(), IoDirection::Reading);
    if (waited == WaitResult::TimedOut) return -1;
  }
}

// One byte of standard input; -1 at its end. Within a regular file a block
// is read ahead (GiveBackStreamInput returns what the line left); from
// anything else one byte at a time, after a wait that a stop ends.
int ReadStreamByte() {
  if (device.inNext == device.inEnd) {
    if (device.inputSeekable < 0) {
      struct stat info;
      device.inputSeekable = SysFstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) &&
                             SysSeek(STDIN_FILENO, 0, SEEK_CUR) >= 0;
    }
    ssize_t count;
    for (;;) {
      if (!device.inputSeekable) {
        const WaitResult waited = WaitForDescriptor(STDIN_FILENO, POLLIN, -1);
        if (waited == WaitResult::Woken) continue;
        if (waited == WaitResult::Failed) FailConsole(LastHostError(), IoDirection::Reading);
      }
      count = SysRead(STDIN_FILENO, device.in, device.inputSeekable ? sizeof device.in : 1);
      if (count >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) break;
      if (errno == EINTR) ActOnStopRequests();
    }
    if (count < 0 && errno != EBADF) FailConsole(errno, IoDirection::Reading);
    if (count <= 0) return -1;
    device.inNext = 0;
    device.inEnd = static_cast<size_t>(count);
  }
  return device.in[device.inNext++];
}

// Seeks standard input back to just after the line read, as if it had been
// read a byte at a time. A seek that fails leaves it where the block ended.
void GiveBackStreamInput() {
  if (device.inNext == device.inEnd) return;
  const off_t unread = static_cast<off_t>(device.inEnd - device.inNext);
  device.inNext = device.inEnd;
  while (SysSeek(STDIN_FILENO, -unread, SEEK_CUR) < 0 && errno == EINTR) {
  }
}

}  // namespace

bool DeviceOpen() {
  // Without blocking: every read and write waits for its descriptor first,
  // in a wait that a stop ends.
  device.fd = SysOpen("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0);
  if (device.fd >= 0 && SysTcgetattr(device.fd, &device.saved) == 0) {
    device.terminal = true;
    device.quiet = device.saved;
    device.quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    device.raw = device.quiet;
    device.raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    device.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    device.raw.c_cflag |= CS8;
    device.raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | IEXTEN | ISIG);
    device.raw.c_cc[VMIN] = 1;
    device.raw.c_cc[VTIME] = 0;
    if (consoleReadsNoKeys) return true;
    device.modesWanted = 1;
    SetModes(device.quiet);
    return true;
  }
  if (device.fd >= 0) SysClose(device.fd);
  device.fd = -1;
  return false;
}

const char* DeviceStreamLineEnd() { return "\n"; }

// Each write waits for room first and writes no more than a pipe takes at
// once, so that it cannot block.
void DeviceSend(const char* text, size_t length) {
  const int fd = device.terminal ? device.fd : STDOUT_FILENO;
  size_t done = 0;
  while (done < length) {
    const WaitResult waited = WaitForDescriptor(fd, POLLOUT, RunIsEnding() ? kEndingWriteMs : -1);
    if (waited == WaitResult::TimedOut) return;  // ending: the rest is dropped
    if (waited == WaitResult::Woken) continue;
    if (waited == WaitResult::Failed) FailConsole(LastHostError(), IoDirection::Writing);
    const size_t left = length - done;
    const ssize_t count = SysWrite(fd, text + done, left < PIPE_BUF ? left : PIPE_BUF);
    if (count < 0 && errno == EINTR) {
      ActOnStopRequests();
      continue;
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (count == 0) FailRun(kWriteIncomplete, FailStep::ConsoleWrite);
    if (count < 0) FailConsole(errno, IoDirection::Writing);
    done += static_cast<size_t>(count);
  }
}

void DevicePlaceCursor(int column, int row) {
  const int terminalRow = row + TerminalRows() - kScreenRows;
  char move[32];
  const int length = std::snprintf(move, sizeof move, "\x1b[%d;%dH", terminalRow < 1 ? 1 : terminalRow, column);
  ConsoleEmit(move, static_cast<size_t>(length));
}

void DeviceShowErasure(const ScreenModel& screen, const Erasure& erasure, int column, int row) {
  EmitErasure(screen, erasure, column, row);
}

int DeviceNextByte(bool soon) {
  if (!device.terminal) return ReadStreamByte();  // a line's bytes are all there
  for (;;) {
    int byte = ReadTerminalByte(soon ? kKeyWaitMs : -1);
    // With ISIG off the suspend key arrives as a byte: it stops the job as
    // it would outside the line read, and the line goes on after fg.
    if (byte < 0 || (device.saved.c_lflag & ISIG) == 0 || byte != device.saved.c_cc[VSUSP] ||
        byte == _POSIX_VDISABLE) {
      return byte;
    }
    raise(SIGTSTP);
  }
}

void DeviceBeginLine() {
  if (!device.terminal) return;
  device.modesWanted = 1;  // (already, unless the run said it would read no key)
  device.reading = 1;
  SetModes(device.raw);
}

void DeviceEndLine() {
  if (!device.terminal) {
    GiveBackStreamInput();
    return;
  }
  device.reading = 0;
  device.redrawDue = 0;
  SetModes(device.quiet);
}

void DeviceDiscardTypeAhead() {
  device.inNext = device.inEnd;
  if (device.terminal && InForeground()) tcflush(device.fd, TCIFLUSH);
}

void DeviceRestore() {
  if (!device.terminal) return;
  device.modesWanted = 0;
  device.reading = 0;
  if (device.modesSet && SetModesQuietly(device.saved)) device.modesSet = 0;
}

void ConsoleRestoreFromSignal() {
  if (device.modesSet && SetModesQuietly(device.saved)) device.modesSet = 0;
}

void ConsoleResumeFromSignal() {
  if (device.modesWanted && !device.modesSet && SetModesQuietly(device.reading ? device.raw : device.quiet)) {
    device.modesSet = 1;
  }
  if (device.reading) device.redrawDue = 1;
}
