// The Windows console's device: the screen and keyboard are the console itself
// (CONIN$ and CONOUT$), so redirecting the standard streams changes neither.
// Row 25 of the screen is the bottom row of the console window, and a window
// scrolled away from the cursor (down past the end of the text, or up) is
// brought back so that the cursor stands on its bottom row. The cursor wraps
// after column 80 also in a wider window; in a narrower one a row also breaks
// at the window's right edge, as a terminal wraps there, and a move past that
// edge stops at it (the console's own wrap is off while the run lasts). Text
// is written as UTF-16, a character taking one console cell for each of its
// UTF-16 units (two for a wide one); cursor moves go through the console API.
// A line is read from key events: characters arrive as UTF-16 and are kept as
// UTF-8, Backspace, Esc and Enter edit as on a terminal, Ctrl-C is a key
// while a line is read (and a control event otherwise), other keys without a
// character are ignored. The console's modes are put back on every way out.
//
// Without a console, text goes to standard output (in the shared console's
// stream form, line ends as CR LF) and lines come from standard input,
// exactly one line each: from a disk file a block is read and what follows
// the line is given back by a seek, from anything else (a pipe) bytes are
// read one at a time up to the line end, so that whatever reads standard
// input next finds the next line.
#include <windows.h>

#include <cstring>
#include <string>

#include "console/display_width.h"
#include "platform/console.h"
#include "platform/console_device.h"
#include "platform/failure.h"
#include "platform/host_files.h"
#include "platform/stop_requests.h"
#include "platform/win32/process_win32.h"
#include "platform/win32/system_calls_win32.h"
#include "platform/win32/windows_text.h"

namespace {

struct WindowsDevice {
  bool console;            // CONIN$ and CONOUT$ are open; otherwise the standard streams
  HANDLE in;               // CONIN$, or standard input
  HANDLE out;              // CONOUT$, or standard output
  DWORD savedInMode;       // the console's modes before the run
  DWORD savedOutMode;
  bool modesSet;           // the console's modes are the run's and must be put back
  char key[4];             // the UTF-8 bytes of the key being read
  size_t keyNext;
  size_t keyEnd;
  wchar_t highSurrogate;   // the first half of a character outside the basic plane
  char inBytes[4096];      // standard input, read ahead within a disk file
  size_t inNext;
  size_t inEnd;
  bool inputKnown;         // standard input has been looked at: `inputSeekable` holds
  bool inputSeekable;      // standard input is a disk file
  SHORT width;             // the console's columns, where its rows end
  SHORT column;            // cells on the console's current row since it began, 0 to width
  int breaks;              // rows begun since the line's characters were first kept
  struct Shown {
    SHORT column;          // where a character of the line being typed starts
    int breaks;            // on which row, counted as `breaks`
    SHORT cells;
  } shown[512];            // the line's characters, for the erase
  size_t shownCount;
};

WindowsDevice device;

[[noreturn]] void FailConsole(DWORD error, IoDirection direction) {
  const bool reading = direction == IoDirection::Reading;
  NoteFailure(FailureCause::HostError,
              device.console ? "the console" : reading ? "standard input" : "standard output", -1,
              static_cast<int>(error));
  FailRun(ErrorCodeFor(static_cast<int>(error), direction, nullptr),
          direction == IoDirection::Writing ? FailStep::ConsoleWrite : FailStep::ConsoleRead);
}

// A console write the control handler cancelled is a stop; any other failure
// ends the run. True when the rest of the text is to be dropped: the run is
// ending after a stop, and the handler cut short a write that waited on a
// full pipe. Otherwise the write is made again.
bool WriteFailed(DWORD error) {
  if (error != ERROR_OPERATION_ABORTED) FailConsole(error, IoDirection::Writing);
  if (EndingInterrupted()) return true;
  ActOnStopRequests();
  return false;
}

void WriteWide(const wchar_t* text, size_t length) {
  for (size_t done = 0; done < length;) {
    DWORD count = 0;
    if (!SysWriteConsole(device.out, text + done, static_cast<DWORD>(length - done), &count) &&
        WriteFailed(GetLastError())) {
      return;
    }
    done += count;
  }
}

HANDLE OpenDevice(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

void SetInputMode(DWORD mode) {
  if (!SetConsoleMode(device.in, mode)) FailConsole(GetLastError(), IoDirection::Reading);
}

CONSOLE_SCREEN_BUFFER_INFO BufferInfo() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(device.out, &info)) FailConsole(GetLastError(), IoDirection::Writing);
  return info;
}

void SetCursor(SHORT column, SHORT row) {
  if (!SetConsoleCursorPosition(device.out, COORD{column, row})) FailConsole(GetLastError(), IoDirection::Writing);
}

// Learns the console's width, and brings the window back to the cursor when
// it has been scrolled away (down past the end of the text, or up into what
// went before): the cursor then stands on the window's bottom row, which is
// the screen's row 25. A window that cannot be moved stays where it is; the
// run goes on as in a console without room above the cursor.
CONSOLE_SCREEN_BUFFER_INFO FollowWindow() {
  CONSOLE_SCREEN_BUFFER_INFO info = BufferInfo();
  device.width = info.dwSize.X > 0 ? info.dwSize.X : 1;
  const SHORT height = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top);
  const SHORT cursor = info.dwCursorPosition.Y;
  SHORT top = static_cast<SHORT>(cursor - height);
  if (top < 0) top = 0;
  const bool away = cursor < info.srWindow.Top || cursor > info.srWindow.Bottom || top < info.srWindow.Top;
  if (top != info.srWindow.Top && away) {
    const SMALL_RECT window = {info.srWindow.Left, top, info.srWindow.Right, static_cast<SHORT>(top + height)};
    if (SetConsoleWindowInfo(device.out, TRUE, &window)) info.srWindow = window;
  }
  return info;
}

// The console cells a character takes: one for each UTF-16 unit, two for a
// wide one.
SHORT ConsoleCells(const char* bytes, size_t length) {
  if (length == 4) return 2;
  return DisplayWidth(Character{{bytes[0], length > 1 ? bytes[1] : '\0', length > 2 ? bytes[2] : '\0'},
                                static_cast<uint8_t>(length)}) == 2 ? 2 : 1;
}

// Notes where a character of the line starts, for the erase.
void KeepShown(SHORT cells) {
  if (device.shownCount == sizeof device.shown / sizeof device.shown[0]) return;
  device.shown[device.shownCount++] = {device.column, device.breaks, cells};
}

// Keeps a character typed, as UTF-8, for the line editor to take byte by byte.
void KeepCharacter(uint32_t code) {
  char* bytes = device.key;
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
  device.keyNext = 0;
  device.keyEnd = length;
}

// Waits for the next key that gives a byte: a character, Enter, Backspace or Esc.
void ReadKey() {
  for (;;) {
    const HANDLE waits[] = {device.in, StopEvent()};
    const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0 + 1) {
      ActOnStopRequests();
      continue;
    }
    if (woken != WAIT_OBJECT_0) FailConsole(GetLastError(), IoDirection::Reading);
    INPUT_RECORD record;
    DWORD count = 0;
    if (!ReadConsoleInputW(device.in, &record, 1, &count)) FailConsole(GetLastError(), IoDirection::Reading);
    if (count == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const wchar_t unit = key.uChar.UnicodeChar;
    if (key.wVirtualKeyCode == VK_RETURN) {
      device.highSurrogate = 0;
      KeepCharacter('\r');
    } else if (key.wVirtualKeyCode == VK_BACK) {
      device.highSurrogate = 0;
      KeepCharacter('\b');
    } else if (key.wVirtualKeyCode == VK_ESCAPE) {
      device.highSurrogate = 0;
      KeepCharacter(0x1B);
    } else if (unit == 0) {
      continue;  // a key without a character: arrows, function keys, shift
    } else {
      const uint32_t code = TakeTypedUnit(device.highSurrogate, unit);
      if (code == 0) continue;
      KeepCharacter(code);
    }
    return;
  }
}

// One byte of standard input; -1 at its end. Within a disk file a block is
// read ahead (GiveBackStreamInput returns what the line left); from anything
// else one byte at a time.
int ReadStreamByte() {
  if (device.inNext == device.inEnd) {
    if (device.in == nullptr || device.in == INVALID_HANDLE_VALUE) return -1;
    if (!device.inputKnown) {
      device.inputKnown = true;
      device.inputSeekable = GetFileType(device.in) == FILE_TYPE_DISK;
    }
    const DWORD most = device.inputSeekable ? sizeof device.inBytes : 1;
    DWORD count = 0;
    for (;;) {
      if (ReadFile(device.in, device.inBytes, most, &count, nullptr)) break;
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE) return -1;
      if (error != ERROR_OPERATION_ABORTED) FailConsole(error, IoDirection::Reading);
      ActOnStopRequests();
    }
    if (count == 0) return -1;
    device.inNext = 0;
    device.inEnd = count;
  }
  return static_cast<uint8_t>(device.inBytes[device.inNext++]);
}

// Moves standard input back to just after the line read, as if it had been
// read a byte at a time. A move that fails leaves it where the block ended.
void GiveBackStreamInput() {
  if (device.inNext == device.inEnd) return;
  LARGE_INTEGER back;
  back.QuadPart = -static_cast<LONGLONG>(device.inEnd - device.inNext);
  device.inNext = device.inEnd;
  SetFilePointerEx(device.in, back, nullptr, FILE_CURRENT);
}

}  // namespace

bool DeviceOpen() {
  device.in = OpenDevice(L"CONIN$");
  device.out = OpenDevice(L"CONOUT$");
  if (device.in != INVALID_HANDLE_VALUE && device.out != INVALID_HANDLE_VALUE &&
      GetConsoleMode(device.in, &device.savedInMode) && GetConsoleMode(device.out, &device.savedOutMode)) {
    device.console = true;
    device.modesSet = true;
    if (!SetConsoleMode(device.out, (device.savedOutMode | ENABLE_PROCESSED_OUTPUT) &
                                        ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT))) {
      FailConsole(GetLastError(), IoDirection::Writing);
    }
    device.column = FollowWindow().dwCursorPosition.X;
    return true;
  }
  if (device.in != INVALID_HANDLE_VALUE) CloseHandle(device.in);
  if (device.out != INVALID_HANDLE_VALUE) CloseHandle(device.out);
  device.in = GetStdHandle(STD_INPUT_HANDLE);
  device.out = GetStdHandle(STD_OUTPUT_HANDLE);
  return false;
}

const char* DeviceStreamLineEnd() { return "\r\n"; }

// On the console a character that would pass its last column goes to the
// start of the next row first.
void DeviceSend(const char* text, size_t length) {
  if (device.console) {
    std::string lines;
    for (size_t i = 0; i < length;) {
      const size_t size = CharacterLength(text + i, length - i);
      if (text[i] == '\r') {
        device.column = 0;
      } else if (text[i] == '\n') {
        ++device.breaks;
      } else {
        const SHORT cells = ConsoleCells(text + i, size);
        if (device.column + cells > device.width) {
          lines += "\r\n";
          device.column = 0;
          ++device.breaks;
        }
        KeepShown(cells);
        device.column = static_cast<SHORT>(device.column + cells);
      }
      lines.append(text + i, size);
      i += size;
    }
    const std::wstring wide = WideFromUtf8(lines.data(), lines.size());
    WriteWide(wide.data(), wide.size());
    return;
  }
  if (device.out == nullptr || device.out == INVALID_HANDLE_VALUE) return;  // no standard output at all
  for (size_t done = 0; done < length;) {
    DWORD count = 0;
    if (!SysWriteFile(device.out, text + done, static_cast<DWORD>(length - done), &count)) {
      if (WriteFailed(GetLastError())) return;
    } else if (count == 0) {
      FailRun(kWriteIncomplete, FailStep::ConsoleWrite);
    }
    done += count;
  }
}

// No further right than the console's last column, as a terminal does.
void DevicePlaceCursor(int column, int row) {
  ConsoleFlush();
  const CONSOLE_SCREEN_BUFFER_INFO info = FollowWindow();
  int bufferRow = info.srWindow.Bottom - (kScreenRows - row);
  if (bufferRow < info.srWindow.Top) bufferRow = info.srWindow.Top;
  const SHORT at = static_cast<SHORT>((column <= device.width ? column : device.width) - 1);
  SetCursor(at, static_cast<SHORT>(bufferRow));
  device.column = at;
  device.shownCount = 0;
}

// Works from where the line's characters were shown, which the console's
// narrower rows and its two cells for a pair of UTF-16 units may have moved
// from where the screen has them.
void DeviceShowErasure(const ScreenModel& screen, const Erasure& erasure, int, int) {
  ConsoleFlush();
  if (device.shownCount == 0) return;
  const SHORT cursorRow = BufferInfo().dwCursorPosition.Y;
  const auto at = [cursorRow](const WindowsDevice::Shown& shown) {
    return COORD{shown.column, static_cast<SHORT>(cursorRow - (device.breaks - shown.breaks))};
  };
  WindowsDevice::Shown last = device.shown[--device.shownCount];
  std::wstring blanks(static_cast<size_t>(last.cells), L' ');
  if (erasure.rewrite && device.shownCount > 0) {
    // The character the mark joined, shown again without it.
    const Cell& cell = screen.cells[erasure.row - 1][erasure.column - 1];
    const WindowsDevice::Shown joined = device.shown[device.shownCount - 1];
    blanks = WideFromUtf8(cell.bytes, cell.length) + blanks;
    const COORD from = at(joined);
    if (from.Y < 0) return;
    SetCursor(from.X, from.Y);
    WriteWide(blanks.data(), blanks.size());
    last.column = static_cast<SHORT>(joined.column + joined.cells);
    last.breaks = joined.breaks;
  } else {
    const COORD from = at(last);
    if (from.Y < 0) return;  // that row has left the console
    SetCursor(from.X, from.Y);
    WriteWide(blanks.data(), blanks.size());
  }
  const COORD to = at(last);
  SetCursor(to.X, to.Y);
  device.column = last.column;
  device.breaks = last.breaks;
}

int DeviceNextByte(bool soon) {
  if (!device.console) return ReadStreamByte();
  if (device.keyNext == device.keyEnd) {
    if (soon) return -1;  // a key's bytes come together; no escape sequences here
    ReadKey();
  }
  return static_cast<uint8_t>(device.key[device.keyNext++]);
}

// Ctrl-C as a key while the line is read, as in a terminal's raw mode.
void DeviceBeginLine() {
  if (!device.console) return;
  device.shownCount = 0;
  SetInputMode(device.savedInMode &
               ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
}

void DeviceEndLine() {
  if (device.console) {
    SetInputMode(device.savedInMode);
  } else {
    GiveBackStreamInput();
  }
}

void DeviceDiscardTypeAhead() {
  device.keyNext = device.keyEnd;
  device.inNext = device.inEnd;
  if (device.console) FlushConsoleInputBuffer(device.in);
}

void DeviceRestore() {
  if (!device.console || !device.modesSet) return;
  device.modesSet = false;
  SetConsoleMode(device.in, device.savedInMode);
  SetConsoleMode(device.out, device.savedOutMode);
}

// Windows has no signals that stop a process; its control events are noted
// and acted on by the run.
void ConsoleRestoreFromSignal() {}
void ConsoleResumeFromSignal() {}
