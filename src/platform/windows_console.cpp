// The Windows console: the screen and keyboard are the console itself
// (CONIN$ and CONOUT$), so redirecting the standard streams changes neither.
// Row 25 of the screen is the bottom row of the console window; the cursor
// wraps after column 80 also in a wider window (the console's own wrap is off
// while the run lasts). Text is written as UTF-16; cursor moves go through the
// console API. A line is read from key events: characters arrive as UTF-16
// and are kept as UTF-8, Backspace, Esc and Enter edit as on a terminal,
// Ctrl-C is a key while a line is read (and a control event otherwise), other
// keys without a character are ignored. The console's modes are put back on
// every way out.
//
// Without a console, text goes to standard output as a stream (line ends as
// CR LF, cursor moves as spaces or a new line and spaces) and lines come from
// standard input.
#include <windows.h>

#include <cstring>

#include "platform/console.h"
#include "platform/console_device.h"
#include "platform/failure.h"
#include "platform/host_files.h"
#include "platform/line_editor.h"
#include "platform/process_win32.h"
#include "platform/screen_model.h"
#include "platform/stop_requests.h"
#include "platform/windows_text.h"

namespace {

enum class Mode : uint8_t { Unopened, Console, StandardStreams };

struct WindowsConsole {
  Mode mode;
  HANDLE in;               // CONIN$, or standard input
  HANDLE out;              // CONOUT$, or standard output
  DWORD savedInMode;       // the console's modes before the run
  DWORD savedOutMode;
  bool modesSet;           // the console's modes are the run's and must be put back
  ScreenModel screen;
  bool moveDue;            // the console's cursor still has to follow a move
  StreamCursor stream;     // standard output: where its current line stands
  char text[2048];         // UTF-8 waiting to be written
  size_t textLength;
  char key[4];             // the UTF-8 bytes of the key being read
  size_t keyNext;
  size_t keyEnd;
  wchar_t highSurrogate;   // the first half of a character outside the basic plane
  char inBytes[4096];      // standard input, read ahead
  size_t inNext;
  size_t inEnd;
};

WindowsConsole console;

[[noreturn]] void FailConsole(DWORD error, IoDirection direction) {
  FailRun(ErrorCodeFor(static_cast<int>(error), direction, nullptr),
          direction == IoDirection::Writing ? FailStep::ConsoleWrite : FailStep::ConsoleRead);
}

HANDLE OpenDevice(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

void SetInputMode(DWORD mode) {
  if (!SetConsoleMode(console.in, mode)) FailConsole(GetLastError(), IoDirection::Reading);
}

void OpenConsole() {
  if (console.mode != Mode::Unopened) return;
  ClearScreen(console.screen, 1, kScreenRows);
  console.stream.column = 1;
  console.in = OpenDevice(L"CONIN$");
  console.out = OpenDevice(L"CONOUT$");
  if (console.in != INVALID_HANDLE_VALUE && console.out != INVALID_HANDLE_VALUE &&
      GetConsoleMode(console.in, &console.savedInMode) && GetConsoleMode(console.out, &console.savedOutMode)) {
    console.mode = Mode::Console;
    console.modesSet = true;
    SetConsoleMode(console.out,
                   (console.savedOutMode | ENABLE_PROCESSED_OUTPUT) & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT));
    return;
  }
  if (console.in != INVALID_HANDLE_VALUE) CloseHandle(console.in);
  if (console.out != INVALID_HANDLE_VALUE) CloseHandle(console.out);
  console.in = GetStdHandle(STD_INPUT_HANDLE);
  console.out = GetStdHandle(STD_OUTPUT_HANDLE);
  console.mode = Mode::StandardStreams;
}

void Send() {
  if (console.textLength == 0) return;
  const size_t length = console.textLength;
  console.textLength = 0;
  if (console.mode == Mode::Console) {
    const std::wstring wide = WideFromUtf8(console.text, length);
    for (size_t done = 0; done < wide.size();) {
      DWORD count = 0;
      if (!WriteConsoleW(console.out, wide.data() + done, static_cast<DWORD>(wide.size() - done), &count, nullptr)) {
        FailConsole(GetLastError(), IoDirection::Writing);
      }
      done += count;
    }
    return;
  }
  if (console.out == nullptr || console.out == INVALID_HANDLE_VALUE) return;  // no standard output at all
  for (size_t done = 0; done < length;) {
    DWORD count = 0;
    if (!WriteFile(console.out, console.text + done, static_cast<DWORD>(length - done), &count, nullptr)) {
      FailConsole(GetLastError(), IoDirection::Writing);
    }
    if (count == 0) FailRun(kWriteIncomplete, FailStep::ConsoleWrite);
    done += count;
  }
}

void Emit(const char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // Never split a character between two writes: the UTF-16 would break.
    if (console.textLength + 4 > sizeof console.text && (bytes[i] & 0xC0) != 0x80) Send();
    console.text[console.textLength++] = bytes[i];
  }
}

void EmitText(const char* text) { Emit(text, std::strlen(text)); }

CONSOLE_SCREEN_BUFFER_INFO BufferInfo() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(console.out, &info)) FailConsole(GetLastError(), IoDirection::Writing);
  return info;
}

void SetCursor(SHORT column, SHORT row) {
  if (!SetConsoleCursorPosition(console.out, COORD{column, row})) FailConsole(GetLastError(), IoDirection::Writing);
}

// Brings the console's cursor to the screen model's after a move: through
// the console API, or as spaces (after a new line when going back) on a stream.
void FollowCursor() {
  if (!console.moveDue) return;
  console.moveDue = false;
  if (console.mode == Mode::Console) {
    Send();
    const CONSOLE_SCREEN_BUFFER_INFO info = BufferInfo();
    int row = info.srWindow.Bottom - (kScreenRows - console.screen.row);
    if (row < info.srWindow.Top) row = info.srWindow.Top;
    SetCursor(static_cast<SHORT>(console.screen.column - 1), static_cast<SHORT>(row));
    return;
  }
  const StreamMove move = MoveStream(console.stream, console.screen);
  if (move.lineEnd) EmitText("\r\n");
  for (int i = 0; i < move.spaces; ++i) EmitText(" ");
}

void Begin() {
  OpenConsole();
  if (BeginConsoleOperation(console.screen)) console.moveDue = true;
  FollowCursor();
}

// Shows the first character of `text` and returns its length in bytes.
size_t Show(const char* text, size_t available) {
  const Rendered rendered = RenderCharacter(console.screen, console.stream, console.mode == Mode::Console, "\r\n",
                                            text, available);
  Emit(rendered.bytes, rendered.length);
  return rendered.taken;
}

// Keeps a character typed, as UTF-8, for the line editor to take byte by byte.
void KeepCharacter(uint32_t code) {
  char* bytes = console.key;
  size_t length;
  if (code < 0x80) {
    bytes[0] = static_cast<char>(code);
    length = 1;
  } else if (code < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | code >> 6);
    bytes[1] = static_cast<char>(0x80 | (code & 0x3F));
    length = 2;
  } else if (code < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | code >> 12);
    bytes[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
    length = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | code >> 18);
    bytes[1] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
    length = 4;
  }
  console.keyNext = 0;
  console.keyEnd = length;
}

// Waits for the next key that gives a byte: a character, Enter, Backspace or Esc.
void ReadKey() {
  for (;;) {
    const HANDLE waits[] = {console.in, StopEvent()};
    const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0 + 1) {
      ActOnStopRequests();
      continue;
    }
    if (woken != WAIT_OBJECT_0) FailConsole(GetLastError(), IoDirection::Reading);
    INPUT_RECORD record;
    DWORD count = 0;
    if (!ReadConsoleInputW(console.in, &record, 1, &count)) FailConsole(GetLastError(), IoDirection::Reading);
    if (count == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const wchar_t unit = key.uChar.UnicodeChar;
    if (key.wVirtualKeyCode == VK_RETURN) {
      KeepCharacter('\r');
    } else if (key.wVirtualKeyCode == VK_BACK) {
      KeepCharacter('\b');
    } else if (key.wVirtualKeyCode == VK_ESCAPE) {
      KeepCharacter(0x1B);
    } else if (unit == 0) {
      continue;  // a key without a character: arrows, function keys, shift
    } else if (unit >= 0xD800 && unit < 0xDC00) {
      console.highSurrogate = unit;
      continue;
    } else if (unit >= 0xDC00 && unit < 0xE000) {
      if (console.highSurrogate == 0) continue;
      KeepCharacter(0x10000 + ((console.highSurrogate - 0xD800u) << 10) + (unit - 0xDC00u));
      console.highSurrogate = 0;
    } else {
      KeepCharacter(unit);
    }
    return;
  }
}

int ReadStreamByte() {
  if (console.inNext == console.inEnd) {
    DWORD count = 0;
    for (;;) {
      if (console.in == nullptr || console.in == INVALID_HANDLE_VALUE) return -1;
      if (ReadFile(console.in, console.inBytes, sizeof console.inBytes, &count, nullptr)) break;
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE) return -1;
      if (error != ERROR_OPERATION_ABORTED) FailConsole(error, IoDirection::Reading);
      ActOnStopRequests();
    }
    if (count == 0) return -1;
    console.inNext = 0;
    console.inEnd = count;
  }
  return static_cast<uint8_t>(console.inBytes[console.inNext++]);
}

}  // namespace

void ConsoleWrite(const char* text, size_t length) {
  Begin();
  for (size_t i = 0; i < length;) i += Show(text + i, length - i);
  Send();
}

size_t ConsoleReadLine(char* line) {
  Begin();
  Send();
  if (console.mode == Mode::Console) {
    // Ctrl-C as a key while the line is read, as in a terminal's raw mode.
    SetInputMode(console.savedInMode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                                           ENABLE_ECHO_INPUT));
  }
  const size_t length = EditLine(line);
  if (console.mode == Mode::Console) SetInputMode(console.savedInMode);
  return length;
}

void ConsoleDiscardTypeAhead() {
  DiscardHeldBytes();
  console.keyNext = console.keyEnd;
  console.inNext = console.inEnd;
  if (console.mode == Mode::Console) FlushConsoleInputBuffer(console.in);
}

void ConsoleRestore() {
  if (console.mode != Mode::Console || !console.modesSet) return;
  console.modesSet = false;
  SetConsoleMode(console.in, console.savedInMode);
  SetConsoleMode(console.out, console.savedOutMode);
}

// Windows has no signals that stop a process; its control events are noted
// and acted on by the run.
void ConsoleRestoreFromSignal() {}
void ConsoleResumeFromSignal() {}

int DeviceNextByte(bool soon) {
  if (console.mode != Mode::Console) return ReadStreamByte();
  if (console.keyNext == console.keyEnd) {
    if (soon) return -1;  // a key's bytes come together; no escape sequences here
    ReadKey();
  }
  return static_cast<uint8_t>(console.key[console.keyNext++]);
}

LineKey DeviceKeyOf(uint8_t byte) {
  return console.mode == Mode::Console ? EditingKeyOf(byte) : StreamKeyOf(byte);
}

void DeviceEchoCharacter(const Character& character) {
  if (console.mode != Mode::Console) return;
  Show(character.bytes, character.length);
  Send();
}

void DeviceEchoErase(const Character& erased) {
  if (console.mode != Mode::Console) return;
  const int column = console.screen.column;
  const int row = console.screen.row;
  const Erasure erasure = EraseBack(console.screen, erased);
  if (!erasure.rewrite && erasure.cells == 0) return;
  Send();
  const COORD cursor = BufferInfo().dwCursorPosition;
  const COORD at = {static_cast<SHORT>(cursor.X - (column - erasure.column)),
                    static_cast<SHORT>(cursor.Y - (row - erasure.row))};
  SetCursor(at.X, at.Y);
  if (erasure.rewrite) {
    // The character the mark joined, shown again without it.
    const Cell& cell = console.screen.cells[erasure.row - 1][erasure.column - 1];
    Emit(cell.bytes, cell.length);
    Send();
    SetCursor(cursor.X, cursor.Y);
    return;
  }
  for (int i = 0; i < erasure.cells; ++i) EmitText(" ");
  Send();
  SetCursor(at.X, at.Y);
}

void DeviceEchoLineEnd() {
  Show("\r", 1);
  Show("\n", 1);
  Send();
}
