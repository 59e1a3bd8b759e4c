// The terminal console: the screen and keyboard are the controlling terminal
// (/dev/tty), so redirecting the standard streams changes neither. Row 25 of
// the screen is the terminal's bottom row; the cursor wraps after column 80
// also on a wider terminal. The terminal is in raw mode only while a line is
// read, and is put back on every way out.
//
// Sent to the terminal, besides the text itself:
//   CR LF                      line end, and the wrap after column 80
//   ESC [ row ; column H       cursor position, sent only before the next text or line read
//   BS SP BS                   erase the character before the cursor
//   ESC [ A  ESC [ 80 G        up to column 80 of the row above (erase across a wrap)
// Read from the keyboard: ESC [ ... final byte and ESC O x are escape
// sequences (arrow and function keys), read whole and ignored; any other Esc
// is the Esc key.
//
// Without a terminal, text goes to standard output (line ends as LF, cursor
// moves as spaces or a new line) and lines come from standard input.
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
#include "platform/line_editor.h"
#include "platform/screen_model.h"

namespace {

enum class Mode : uint8_t { Unopened, Terminal, StandardStreams };

constexpr int kEscapeWaitMs = 100;

struct TerminalConsole {
  Mode mode;
  int fd;                             // the terminal, or -1
  struct termios saved;               // modes before the run
  volatile sig_atomic_t rawActive;    // raw mode is set and must be undone
  ScreenModel screen;
  bool moveDue;                       // the terminal's cursor still has to follow a move
  int streamColumn;                   // standard output: column of its current line
  char out[2048];                     // one terminal write per console operation
  size_t outLength;
  int heldKey;                        // a key read after an Esc, or -1
  unsigned char in[4096];             // standard input, read ahead
  size_t inNext;
  size_t inEnd;
};

TerminalConsole console;
volatile sig_atomic_t interruptNoted;

void OpenConsole() {
  if (console.mode != Mode::Unopened) return;
  ClearScreen(console.screen, 1, kScreenRows);
  console.streamColumn = 1;
  console.heldKey = -1;
  console.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (console.fd >= 0 && tcgetattr(console.fd, &console.saved) == 0) {
    console.mode = Mode::Terminal;
    return;
  }
  if (console.fd >= 0) close(console.fd);
  console.fd = -1;
  console.mode = Mode::StandardStreams;
}

void Send() {
  int fd = console.mode == Mode::Terminal ? console.fd : STDOUT_FILENO;
  size_t done = 0;
  while (done < console.outLength) {
    ssize_t count = write(fd, console.out + done, console.outLength - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      console.outLength = 0;
      FailRun(count == 0 ? kWriteIncomplete : ErrorCodeFor(errno, IoDirection::Writing, false),
              FailStep::ConsoleWrite);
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

// Brings the terminal's cursor to the screen model's, before anything is shown.
void FollowCursor() {
  if (console.mode == Mode::Terminal) {
    if (!console.moveDue) return;
    int row = console.screen.row + TerminalRows() - kScreenRows;
    char move[32];
    int length = std::snprintf(move, sizeof move, "\x1b[%d;%dH", row < 1 ? 1 : row,
                               console.screen.column);
    Emit(move, static_cast<size_t>(length));
    console.moveDue = false;
    return;
  }
  if (console.screen.column < console.streamColumn) {
    EmitText("\n");
    console.streamColumn = 1;
  }
  for (; console.streamColumn < console.screen.column; ++console.streamColumn) EmitText(" ");
}

void ShowByte(uint8_t byte) {
  if (byte == '\r') {
    if (console.mode == Mode::Terminal) {
      FollowCursor();
      EmitText("\r");
    }
    CarriageReturn(console.screen);
  } else if (byte == '\n') {
    if (console.mode == Mode::Terminal) FollowCursor();
    EmitText("\n");
    console.streamColumn = 1;
    LineFeed(console.screen);
  } else {
    FollowCursor();
    char shown = ShownAs(byte);
    Emit(&shown, 1);
    ++console.streamColumn;
    if (PutCharacter(console.screen, byte) && console.mode == Mode::Terminal) EmitText("\r\n");
  }
}

// Every console operation starts here: the interrupt key, then the cursor moves
// made since the last operation.
void BeginOperation() {
  if (interruptNoted) DeviceInterrupt();
  OpenConsole();
  int column = console.screen.column;
  int row = console.screen.row;
  ApplyPendingMove(console.screen);
  if (column != console.screen.column || row != console.screen.row) console.moveDue = true;
}

void SetRawMode() {
  struct termios raw = console.saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  console.rawActive = 1;
  if (tcsetattr(console.fd, TCSADRAIN, &raw) != 0) {
    FailRun(ErrorCodeFor(errno, IoDirection::Reading, false), FailStep::ConsoleRead);
  }
}

void UnsetRawMode() {
  if (!console.rawActive) return;
  tcsetattr(console.fd, TCSADRAIN, &console.saved);
  console.rawActive = 0;
}

// One byte from the terminal; -1 at its end (hang-up) or when `waitMs` passed
// without a key (waitMs < 0: wait for ever).
int ReadTerminalByte(int waitMs) {
  for (;;) {
    if (waitMs >= 0) {
      struct pollfd ready = {console.fd, POLLIN, 0};
      int count = poll(&ready, 1, waitMs);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return -1;
    }
    unsigned char byte;
    ssize_t count = read(console.fd, &byte, 1);
    if (count == 1) return byte;
    if (count == 0) return -1;
    if (errno != EINTR) {
      FailRun(ErrorCodeFor(errno, IoDirection::Reading, false), FailStep::ConsoleRead);
    }
    if (interruptNoted) DeviceInterrupt();
  }
}

// After an Esc: true when an escape sequence (ESC [ ... or ESC O x) followed,
// which is then consumed. Any other byte stays for the next key, so that Esc
// typed quickly before text still erases the entry.
bool SkipEscapeSequence() {
  int next = ReadTerminalByte(kEscapeWaitMs);
  if (next < 0) return false;
  if (next == '[') {
    for (int byte = ReadTerminalByte(kEscapeWaitMs); byte >= 0 && (byte < 0x40 || byte > 0x7E);
         byte = ReadTerminalByte(kEscapeWaitMs)) {
    }
    return true;
  }
  if (next == 'O') {
    ReadTerminalByte(kEscapeWaitMs);
    return true;
  }
  console.heldKey = next;
  return false;
}

Key NextTerminalKey() {
  int byte = console.heldKey >= 0 ? console.heldKey : ReadTerminalByte(-1);
  console.heldKey = -1;
  if (byte < 0) return {LineKey::Enter, 0};
  LineKey kind = ClassifyKey(static_cast<uint8_t>(byte));
  if (kind == LineKey::EraseAll && SkipEscapeSequence()) kind = LineKey::Ignored;
  return {kind, static_cast<uint8_t>(byte)};
}

// Standard input: LF (or the end of input) ends the line, control bytes are dropped.
Key NextStreamKey() {
  if (console.inNext == console.inEnd) {
    ssize_t count;
    for (;;) {
      count = read(STDIN_FILENO, console.in, sizeof console.in);
      if (count >= 0 || errno != EINTR) break;
      if (interruptNoted) return {LineKey::Interrupt, 0};
    }
    if (count < 0 && errno != EBADF) {
      FailRun(ErrorCodeFor(errno, IoDirection::Reading, false), FailStep::ConsoleRead);
    }
    if (count <= 0) return {LineKey::Enter, 0};
    console.inNext = 0;
    console.inEnd = static_cast<size_t>(count);
  }
  uint8_t byte = console.in[console.inNext++];
  if (byte == '\n') return {LineKey::Enter, byte};
  if (byte < 0x20 || byte == 0x7F) return {LineKey::Ignored, byte};
  return {LineKey::Character, byte};
}

}  // namespace

void ConsoleWrite(const char* text, size_t length) {
  BeginOperation();
  for (size_t i = 0; i < length; ++i) ShowByte(static_cast<uint8_t>(text[i]));
  Send();
}

void ConsoleWriteText(const char* text) { ConsoleWrite(text, std::strlen(text)); }

void ConsoleWriteLineEnd() { ConsoleWrite("\r\n", 2); }

size_t ConsoleReadLine(char* line) {
  BeginOperation();
  if (console.mode == Mode::Terminal) SetRawMode();
  size_t length = EditLine(line);
  UnsetRawMode();
  return length;
}

void ConsoleNoteInterrupt() { interruptNoted = 1; }

void ConsoleRestore() {
  if (console.mode == Mode::Terminal) UnsetRawMode();
}

void ConsoleRestoreFromSignal() {
  if (console.rawActive) tcsetattr(console.fd, TCSANOW, &console.saved);
}

Key DeviceNextKey() {
  return console.mode == Mode::Terminal ? NextTerminalKey() : NextStreamKey();
}

void DeviceEchoCharacter(uint8_t byte) {
  if (console.mode != Mode::Terminal) return;  // standard input is not typed on the screen
  ShowByte(byte);
  Send();
}

void DeviceEchoErase() {
  if (console.mode != Mode::Terminal) return;
  FollowCursor();
  int row = console.screen.row;
  if (!EraseBack(console.screen)) return;
  EmitText(console.screen.row == row ? "\b \b" : "\x1b[A\x1b[80G \x1b[80G");
  Send();
}

void DeviceEchoLineEnd() {
  ShowByte('\r');
  ShowByte('\n');
  Send();
}

void DeviceInterrupt() {
  interruptNoted = 0;
  console.heldKey = -1;
  if (console.mode == Mode::Terminal) tcflush(console.fd, TCIFLUSH);  // type-ahead is discarded
  UnsetRawMode();
  ConsoleWriteText("^C");
  ConsoleWriteLineEnd();
  EndRun(255);
}
