// The terminal console's device: the screen and keyboard are the controlling
// terminal (/dev/tty), so redirecting the standard streams changes neither. Row 25 of
// the screen is the terminal's bottom row; the cursor wraps after column 80
// also on a wider terminal. From the first console operation to the end of
// the run the terminal does not echo (the program echoes what it reads, and
// keys typed ahead are not shown twice), and it is in raw mode while a line
// is read; its modes are put back on every way out, and while the process is
// stopped (Ctrl-Z). A run that reads no key leaves them as they are.
//
// Sent to the terminal, besides the text itself:
//   CR LF                      line end, and the wrap after column 80
//   ESC [ row ; column H       cursor position, sent only before the next text or line read
//   BS SP BS                   erase the character before the cursor (twice for a double-width one)
//   ESC [ A  ESC [ column G    up to a column of the row above (erase across a wrap)
//   ESC [ B  ESC [ 1 G         down to column 1 (after showing a character again there)
// Read from the keyboard: bytes, which the line editor takes apart; in raw
// mode the terminal's suspend key (Ctrl-Z) stops the process as SIGTSTP does.
//
// Without a terminal, text goes to standard output (in the shared console's
// stream form, line ends as LF) and lines come from standard input.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/console_device.h"
#include "platform/failure.h"
#include "platform/host_files.h"
#include "platform/stop_requests.h"

namespace {

constexpr int kKeyWaitMs = 100;  // tells a lone Esc from an escape sequence

struct TerminalDevice {
  bool terminal;                   // /dev/tty is open; otherwise the standard streams
  int fd;                          // the terminal, or -1
  struct termios saved;            // modes before the run
  struct termios quiet;            // the run's modes outside a line read: no echo
  struct termios raw;              // while a line is read
  volatile sig_atomic_t modesSet;  // the terminal's modes are the run's and must be put back
  volatile sig_atomic_t reading;   // raw mode is the one in force
  unsigned char in[4096];          // standard input, read ahead
  size_t inNext;
  size_t inEnd;
};

TerminalDevice device = {false, -1, {}, {}, {}, 0, 0, {}, 0, 0};

[[noreturn]] void FailConsole(int hostError, IoDirection direction) {
  const bool reading = direction == IoDirection::Reading;
  NoteFailure(FailureCause::HostError,
              device.terminal ? "the terminal" : reading ? "standard input" : "standard output", -1,
              hostError);
  FailRun(ErrorCodeFor(hostError, direction, nullptr),
          direction == IoDirection::Writing ? FailStep::ConsoleWrite : FailStep::ConsoleRead);
}

// Sets the terminal's modes, again after an interruption.
void SetModes(const struct termios& modes) {
  while (tcsetattr(device.fd, TCSANOW, &modes) != 0) {
    if (errno != EINTR) FailConsole(errno, IoDirection::Reading);
    ActOnStopRequests();
  }
}

void EmitText(const char* text) { ConsoleEmit(text, std::strlen(text)); }

int TerminalRows() {
  struct winsize size;
  if (ioctl(device.fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return kScreenRows;
}

// One byte from the terminal; -1 at its end (hang-up) or when `waitMs` passed
// without a key (waitMs < 0: wait for ever).
int ReadTerminalByte(int waitMs) {
  for (;;) {
    if (waitMs >= 0) {
      struct pollfd ready = {device.fd, POLLIN, 0};
      int count = poll(&ready, 1, waitMs);
      if (count < 0 && errno == EINTR) {
        ActOnStopRequests();
        continue;
      }
      if (count <= 0) return -1;
    }
    unsigned char byte;
    ssize_t count = read(device.fd, &byte, 1);
    if (count == 1) return byte;
    if (count == 0) return -1;
    if (errno != EINTR) FailConsole(errno, IoDirection::Reading);
    ActOnStopRequests();
  }
}

// One byte of standard input, read ahead a block at a time; -1 at its end.
int ReadStreamByte() {
  if (device.inNext == device.inEnd) {
    ssize_t count;
    while ((count = read(STDIN_FILENO, device.in, sizeof device.in)) < 0 && errno == EINTR) {
      ActOnStopRequests();
    }
    if (count < 0 && errno != EBADF) FailConsole(errno, IoDirection::Reading);
    if (count <= 0) return -1;
    device.inNext = 0;
    device.inEnd = static_cast<size_t>(count);
  }
  return device.in[device.inNext++];
}

}  // namespace

bool DeviceOpen() {
  device.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (device.fd >= 0 && tcgetattr(device.fd, &device.saved) == 0) {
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
    device.modesSet = 1;
    SetModes(device.quiet);
    return true;
  }
  if (device.fd >= 0) close(device.fd);
  device.fd = -1;
  return false;
}

const char* DeviceStreamLineEnd() { return "\n"; }

void DeviceSend(const char* text, size_t length) {
  const int fd = device.terminal ? device.fd : STDOUT_FILENO;
  size_t done = 0;
  while (done < length) {
    ssize_t count = write(fd, text + done, length - done);
    if (count < 0 && errno == EINTR) {
      ActOnStopRequests();
      continue;
    }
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
  char move[32];
  if (erasure.rewrite) {
    // Back to the character the mark joined, which is shown again without it.
    const Cell& cell = screen.cells[erasure.row - 1][erasure.column - 1];
    if (erasure.row == row) {
      for (int i = erasure.column; i < column; ++i) EmitText("\b");
      ConsoleEmit(cell.bytes, cell.length);
    } else {
      ConsoleEmit(move, static_cast<size_t>(std::snprintf(move, sizeof move, "\x1b[A\x1b[%dG", erasure.column)));
      ConsoleEmit(cell.bytes, cell.length);
      EmitText("\x1b[B\x1b[1G");
    }
  } else if (!erasure.rowAbove) {
    for (int i = 0; i < erasure.cells; ++i) EmitText("\b");
    for (int i = 0; i < erasure.cells; ++i) EmitText(" ");
    for (int i = 0; i < erasure.cells; ++i) EmitText("\b");
  } else {
    const size_t length = static_cast<size_t>(std::snprintf(move, sizeof move, "\x1b[A\x1b[%dG", erasure.column));
    ConsoleEmit(move, length);
    for (int i = 0; i < erasure.cells; ++i) EmitText(" ");
    ConsoleEmit(move + 3, length - 3);  // back to that column
  }
}

int DeviceNextByte(bool soon) {
  if (!device.terminal) return ReadStreamByte();  // a line's bytes are all there
  for (;;) {
    int byte = ReadTerminalByte(soon ? kKeyWaitMs : -1);
    // With ISIG off the suspend key arrives as a byte: it stops the process
    // as it would outside the line read, and the line goes on after fg.
    if (byte < 0 || (device.saved.c_lflag & ISIG) == 0 || byte != device.saved.c_cc[VSUSP] ||
        byte == _POSIX_VDISABLE) {
      return byte;
    }
    raise(SIGTSTP);
  }
}

void DeviceBeginLine() {
  if (!device.terminal) return;
  device.modesSet = 1;  // (already, unless the run said it would read no key)
  device.reading = 1;
  SetModes(device.raw);
}

void DeviceEndLine() {
  if (!device.terminal) return;
  device.reading = 0;
  SetModes(device.quiet);
}

void DeviceDiscardTypeAhead() {
  device.inNext = device.inEnd;
  if (device.terminal) tcflush(device.fd, TCIFLUSH);
}

void DeviceRestore() {
  if (!device.terminal || !device.modesSet) return;
  device.modesSet = 0;
  device.reading = 0;
  while (tcsetattr(device.fd, TCSANOW, &device.saved) != 0 && errno == EINTR) {
  }
}

void ConsoleRestoreFromSignal() {
  if (device.modesSet) tcsetattr(device.fd, TCSANOW, &device.saved);
}

void ConsoleResumeFromSignal() {
  if (device.modesSet) tcsetattr(device.fd, TCSANOW, device.reading ? &device.raw : &device.quiet);
}
