// The terminal console: the screen and keyboard are the controlling terminal
// (/dev/tty), so redirecting the standard streams changes neither. Row 25 of
// the screen is the terminal's bottom row; the cursor wraps after column 80
// also on a wider terminal. From the first console operation to the end of
// the run the terminal does not echo (the program echoes what it reads, and
// keys typed ahead are not shown twice), and it is in raw mode while a line
// is read; its modes are put back on every way out, and while the process is
// stopped (Ctrl-Z).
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
// Without a terminal, text goes to standard output as a stream (line ends as
// LF, cursor moves as spaces or a new line and spaces, no break inserted at
// column 80) and lines come from standard input.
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
#include "platform/line_editor.h"
#include "platform/screen_model.h"
#include "platform/stop_requests.h"

namespace {

enum class Mode : uint8_t { Unopened, Terminal, StandardStreams };

constexpr int kKeyWaitMs = 100;  // tells a lone Esc from an escape sequence

struct TerminalConsole {
  Mode mode;
  int fd;                          // the terminal, or -1
  struct termios saved;            // modes before the run
  struct termios quiet;            // the run's modes outside a line read: no echo
  struct termios raw;              // while a line is read
  volatile sig_atomic_t modesSet;  // the terminal's modes are the run's and must be put back
  volatile sig_atomic_t reading;   // raw mode is the one in force
  ScreenModel screen;
  bool moveDue;                    // the terminal's cursor still has to follow a move
  StreamCursor stream;             // standard output: where its current line stands
  char out[2048];                  // one terminal write per console operation
  size_t outLength;
  unsigned char in[4096];          // standard input, read ahead
  size_t inNext;
  size_t inEnd;
};

TerminalConsole console;

[[noreturn]] void FailConsole(int hostError, IoDirection direction) {
  FailRun(ErrorCodeFor(hostError, direction, nullptr),
          direction == IoDirection::Writing ? FailStep::ConsoleWrite : FailStep::ConsoleRead);
}

// Sets the terminal's modes, again after an interruption.
void SetModes(const struct termios& modes) {
  while (tcsetattr(console.fd, TCSANOW, &modes) != 0) {
    if (errno != EINTR) FailConsole(errno, IoDirection::Reading);
    ActOnStopRequests();
  }
}

void OpenConsole() {
  if (console.mode != Mode::Unopened) return;
  ClearScreen(console.screen, 1, kScreenRows);
  console.stream.column = 1;
  console.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (console.fd >= 0 && tcgetattr(console.fd, &console.saved) == 0) {
    console.mode = Mode::Terminal;
    console.quiet = console.saved;
    console.quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    console.raw = console.quiet;
    console.raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    console.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    console.raw.c_cflag |= CS8;
    console.raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | IEXTEN | ISIG);
    console.raw.c_cc[VMIN] = 1;
    console.raw.c_cc[VTIME] = 0;
    console.modesSet = 1;
    SetModes(console.quiet);
    return;
  }
  if (console.fd >= 0) close(console.fd);
  console.fd = -1;
  console.mode = Mode::StandardStreams;
}

void Send() {
  const int fd = console.mode == Mode::Terminal ? console.fd : STDOUT_FILENO;
  size_t done = 0;
  while (done < console.outLength) {
    ssize_t count = write(fd, console.out + done, console.outLength - done);
    if (count < 0 && errno == EINTR) {
      ActOnStopRequests();
      continue;
    }
    if (count <= 0) {
      console.outLength = 0;
      if (count == 0) FailRun(kWriteIncomplete, FailStep::ConsoleWrite);
      FailConsole(errno, IoDirection::Writing);
    }
    done += static_cast<size_t>(count);
  }
  console.outLength = 0;
}

void Emit(const char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (console.outLength == sizeof console.out) Send();
    console.out[console.outLength++] = bytes[i];
  }
}

void EmitText(const char* text) { Emit(text, std::strlen(text)); }

int TerminalRows() {
  struct winsize size;
  if (ioctl(console.fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return kScreenRows;
}

// Brings the terminal's cursor to the screen model's after a move: an escape
// sequence on a terminal, spaces (after a new line when going back) on a stream.
void FollowCursor() {
  if (!console.moveDue) return;
  console.moveDue = false;
  if (console.mode == Mode::Terminal) {
    int row = console.screen.row + TerminalRows() - kScreenRows;
    char move[32];
    int length = std::snprintf(move, sizeof move, "\x1b[%d;%dH", row < 1 ? 1 : row, console.screen.column);
    Emit(move, static_cast<size_t>(length));
    return;
  }
  const StreamMove move = MoveStream(console.stream, console.screen);
  if (move.lineEnd) EmitText("\n");
  for (int i = 0; i < move.spaces; ++i) EmitText(" ");
}

void Begin() {
  OpenConsole();
  if (BeginConsoleOperation(console.screen)) console.moveDue = true;
  FollowCursor();
}

// Shows the first character of `text` and returns its length in bytes.
size_t Show(const char* text, size_t available) {
  const Rendered rendered = RenderCharacter(console.screen, console.stream, console.mode == Mode::Terminal, "\n",
                                            text, available);
  Emit(rendered.bytes, rendered.length);
  return rendered.taken;
}

// One byte from the terminal; -1 at its end (hang-up) or when `waitMs` passed
// without a key (waitMs < 0: wait for ever).
int ReadTerminalByte(int waitMs) {
  for (;;) {
    if (waitMs >= 0) {
      struct pollfd ready = {console.fd, POLLIN, 0};
      int count = poll(&ready, 1, waitMs);
      if (count < 0 && errno == EINTR) {
        ActOnStopRequests();
        continue;
      }
      if (count <= 0) return -1;
    }
    unsigned char byte;
    ssize_t count = read(console.fd, &byte, 1);
    if (count == 1) return byte;
    if (count == 0) return -1;
    if (errno != EINTR) FailConsole(errno, IoDirection::Reading);
    ActOnStopRequests();
  }
}

// One byte of standard input, read ahead a block at a time; -1 at its end.
int ReadStreamByte() {
  if (console.inNext == console.inEnd) {
    ssize_t count;
    while ((count = read(STDIN_FILENO, console.in, sizeof console.in)) < 0 && errno == EINTR) {
      ActOnStopRequests();
    }
    if (count < 0 && errno != EBADF) FailConsole(errno, IoDirection::Reading);
    if (count <= 0) return -1;
    console.inNext = 0;
    console.inEnd = static_cast<size_t>(count);
  }
  return console.in[console.inNext++];
}

}  // namespace

void ConsoleWrite(const char* text, size_t length) {
  Begin();
  for (size_t i = 0; i < length;) i += Show(text + i, length - i);
  Send();
}

size_t ConsoleReadLine(char* line) {
  Begin();
  Send();  // the cursor stands where the line is typed
  if (console.mode == Mode::Terminal) {
    console.reading = 1;
    SetModes(console.raw);
  }
  size_t length = EditLine(line);
  if (console.mode == Mode::Terminal) {
    console.reading = 0;
    SetModes(console.quiet);
  }
  return length;
}

void ConsoleDiscardTypeAhead() {
  DiscardHeldBytes();
  console.inNext = console.inEnd;
  if (console.mode == Mode::Terminal) tcflush(console.fd, TCIFLUSH);
}

void ConsoleRestore() {
  if (console.mode != Mode::Terminal || !console.modesSet) return;
  console.modesSet = 0;
  console.reading = 0;
  while (tcsetattr(console.fd, TCSANOW, &console.saved) != 0 && errno == EINTR) {
  }
}

void ConsoleRestoreFromSignal() {
  if (console.modesSet) tcsetattr(console.fd, TCSANOW, &console.saved);
}

void ConsoleResumeFromSignal() {
  if (console.modesSet) tcsetattr(console.fd, TCSANOW, console.reading ? &console.raw : &console.quiet);
}

int DeviceNextByte(bool soon) {
  if (console.mode != Mode::Terminal) return ReadStreamByte();  // a line's bytes are all there
  for (;;) {
    int byte = ReadTerminalByte(soon ? kKeyWaitMs : -1);
    // With ISIG off the suspend key arrives as a byte: it stops the process
    // as it would outside the line read, and the line goes on after fg.
    if (byte < 0 || (console.saved.c_lflag & ISIG) == 0 || byte != console.saved.c_cc[VSUSP] ||
        byte == _POSIX_VDISABLE) {
      return byte;
    }
    raise(SIGTSTP);
  }
}

LineKey DeviceKeyOf(uint8_t byte) {
  return console.mode == Mode::Terminal ? EditingKeyOf(byte) : StreamKeyOf(byte);
}

void DeviceEchoCharacter(const Character& character) {
  if (console.mode != Mode::Terminal) return;  // standard input is not typed on the screen
  Show(character.bytes, character.length);
  Send();
}

void DeviceEchoErase(const Character& erased) {
  if (console.mode != Mode::Terminal) return;
  const int column = console.screen.column;
  const int row = console.screen.row;
  const Erasure erasure = EraseBack(console.screen, erased);
  char move[32];
  if (erasure.rewrite) {
    // Back to the character the mark joined, which is shown again without it.
    const Cell& cell = console.screen.cells[erasure.row - 1][erasure.column - 1];
    if (erasure.row == row) {
      for (int i = erasure.column; i < column; ++i) EmitText("\b");
      Emit(cell.bytes, cell.length);
    } else {
      Emit(move, static_cast<size_t>(std::snprintf(move, sizeof move, "\x1b[A\x1b[%dG", erasure.column)));
      Emit(cell.bytes, cell.length);
      EmitText("\x1b[B\x1b[1G");
    }
  } else if (!erasure.rowAbove) {
    for (int i = 0; i < erasure.cells; ++i) EmitText("\b");
    for (int i = 0; i < erasure.cells; ++i) EmitText(" ");
    for (int i = 0; i < erasure.cells; ++i) EmitText("\b");
  } else {
    const size_t length = static_cast<size_t>(std::snprintf(move, sizeof move, "\x1b[A\x1b[%dG", erasure.column));
    Emit(move, length);
    for (int i = 0; i < erasure.cells; ++i) EmitText(" ");
    Emit(move + 3, length - 3);  // back to that column
  }
  Send();
}

void DeviceEchoLineEnd() {
  Show("\r", 1);
  Show("\n", 1);
  Send();
}
