// The console every system shares, over its device (console_device.h): the
// one screen model, the cursor move applied at the next operation, text and
// the echo of a line's edits rendered by the screen's rules, and the stream
// form of the same text where there is no screen (a move becomes spaces,
// after a line end when it goes back; no break where the screen wraps).
// Every operation starts by acting on a noted stop, and ends by sending what
// it buffered in one piece.
#include "platform/console.h"

#include <cstring>

#include "console/line_editor.h"
#include "console/screen_model.h"
#include "platform/console_device.h"
#include "platform/stop_requests.h"

PendingMove pendingMove;
bool consoleReadsNoKeys;

namespace {

struct SharedConsole {
  bool opened;
  bool onScreen;        // the device is a screen, not a stream
  ScreenModel screen;
  bool moveDue;         // the device's cursor still has to follow a move
  StreamCursor stream;  // on a stream: where its current line stands
  char out[2048];       // what the operation sends
  size_t outLength;
  Cell prompt[kScreenColumns];  // the row before the line being read, to show it again
  int promptLength;
};

SharedConsole console;

void Open() {
  if (console.opened) return;
  console.opened = true;
  ClearScreen(console.screen, 1, kScreenRows);
  console.stream.column = 1;
  console.onScreen = DeviceOpen();
}

// Brings the device's cursor to the screen model's after a move.
void FollowCursor() {
  if (!console.moveDue) return;
  console.moveDue = false;
  if (console.onScreen) {
    DevicePlaceCursor(console.screen.column, console.screen.row);
    return;
  }
  const StreamMove move = MoveStream(console.stream, console.screen);
  if (move.lineEnd) ConsoleEmit(DeviceStreamLineEnd(), std::strlen(DeviceStreamLineEnd()));
  for (int i = 0; i < move.spaces; ++i) ConsoleEmit(" ", 1);
}

// Every console operation starts here: a noted interrupt or signal ends the
// run first, then the cursor move made since the last operation is applied.
void Begin() {
  Open();
  ActOnStopRequests();
  if (pendingMove.pending) {
    pendingMove.pending = false;
    const int column = console.screen.column;
    const int row = console.screen.row;
    MoveCursor(console.screen, pendingMove.column, pendingMove.row);
    if (column != console.screen.column || row != console.screen.row) console.moveDue = true;
  }
  FollowCursor();
}

// Shows the first character of `text` and returns its length in bytes.
size_t Show(const char* text, size_t available) {
  const Rendered rendered = RenderCharacter(console.screen, console.stream, console.onScreen,
                                            DeviceStreamLineEnd(), text, available);
  ConsoleEmit(rendered.bytes, rendered.length);
  return rendered.taken;
}

}  // namespace

void ConsoleEmit(const char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // Never split a character between two sends.
    const bool startsCharacter = (static_cast<uint8_t>(bytes[i]) & 0xC0) != 0x80;
    if (console.outLength + 4 > sizeof console.out && startsCharacter) ConsoleFlush();
    console.out[console.outLength++] = bytes[i];
  }
}

void ConsoleFlush() {
  if (console.outLength == 0) return;
  const size_t length = console.outLength;
  console.outLength = 0;
  DeviceSend(console.out, length);
}

void ConsoleWrite(const char* text, size_t length) {
  Begin();
  for (size_t i = 0; i < length;) i += Show(text + i, length - i);
  ConsoleFlush();
}

void ConsoleWriteText(const char* text) { ConsoleWrite(text, std::strlen(text)); }

void ConsoleWriteLineEnd() { ConsoleWrite("\r\n", 2); }

size_t ConsoleReadLine(char* line) {
  Begin();
  ConsoleFlush();  // the cursor stands where the line is typed
  console.promptLength = console.screen.column - 1;
  for (int i = 0; i < console.promptLength; ++i) console.prompt[i] = console.screen.cells[console.screen.row - 1][i];
  DeviceBeginLine();
  const size_t length = EditLine(line);
  DeviceEndLine();
  return length;
}

void ConsoleDiscardTypeAhead() {
  DiscardGivenBackBytes();
  if (console.opened) DeviceDiscardTypeAhead();
}

void ConsoleRestore() {
  if (console.opened) DeviceRestore();
}

void ConsoleShowLineAgain(const char* freshLine, size_t length) {
  ConsoleEmit(freshLine, length);
  WriteText(console.screen, "\r\n", 2);
  for (int i = 0; i < console.promptLength; ++i) {
    const Cell& cell = console.prompt[i];
    if (cell.padding) continue;  // the wrap of a double-width character makes it again
    for (size_t taken = 0; taken < cell.length;) taken += Show(cell.bytes + taken, cell.length - taken);
  }
  size_t typedLength;
  const char* typed = TypedSoFar(typedLength);
  for (size_t taken = 0; taken < typedLength;) taken += Show(typed + taken, typedLength - taken);
  ConsoleFlush();
}

const ScreenModel& ConsoleScreen() { return console.screen; }

void ResetConsole(int column, int row) {
  console = {};
  console.opened = true;
  console.onScreen = true;
  ClearScreen(console.screen, column, row);
  console.stream.column = 1;
  pendingMove.pending = false;
  DiscardGivenBackBytes();
}

int LineNextByte(bool soon) { return DeviceNextByte(soon); }

void InterruptTyped() { EndByInterrupt(); }

LineKey LineKeyOf(uint8_t byte) { return console.onScreen ? EditingKeyOf(byte) : StreamKeyOf(byte); }

void EchoCharacter(const Character& character) {
  if (!console.onScreen) return;  // standard input is not typed on the screen
  Show(character.bytes, character.length);
  ConsoleFlush();
}

void EchoErase(const Character& erased) {
  if (!console.onScreen) return;
  const int column = console.screen.column;
  const int row = console.screen.row;
  const Erasure erasure = EraseBack(console.screen, erased);
  if (erasure.cells == 0 && !erasure.rewrite) return;
  DeviceShowErasure(console.screen, erasure, column, row);
  ConsoleFlush();
}

void EchoLineEnd() {
  Show("\r", 1);
  Show("\n", 1);
  ConsoleFlush();
}
