// The Windows console's device: the screen and keyboard are the console itself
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
// Without a console, text goes to standard output (in the shared console's
// stream form, line ends as CR LF) and lines come from standard input.
#include <windows.h>

#include <cstring>

#include "platform/console.h"
#include "platform/console_device.h"
#include "platform/failure.h"
#include "platform/host_files.h"
#include "platform/process_win32.h"
#include "platform/stop_requests.h"
#include "platform/windows_text.h"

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
  char inBytes[4096];      // standard input, read ahead
  size_t inNext;
  size_t inEnd;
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
      KeepCharacter('\r');
    } else if (key.wVirtualKeyCode == VK_BACK) {
      KeepCharacter('\b');
    } else if (key.wVirtualKeyCode == VK_ESCAPE) {
      KeepCharacter(0x1B);
    } else if (unit == 0) {
      continue;  // a key without a character: arrows, function keys, shift
    } else if (unit >= 0xD800 && unit < 0xDC00) {
      device.highSurrogate = unit;
      continue;
    } else if (unit >= 0xDC00 && unit < 0xE000) {
      if (device.highSurrogate == 0) continue;
      KeepCharacter(0x10000 + ((device.highSurrogate - 0xD800u) << 10) + (unit - 0xDC00u));
      device.highSurrogate = 0;
    } else {
      KeepCharacter(unit);
    }
    return;
  }
}

int ReadStreamByte() {
  if (device.inNext == device.inEnd) {
    DWORD count = 0;
    for (;;) {
      if (device.in == nullptr || device.in == INVALID_HANDLE_VALUE) return -1;
      if (ReadFile(device.in, device.inBytes, sizeof device.inBytes, &count, nullptr)) break;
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

}  // namespace

bool DeviceOpen() {
  device.in = OpenDevice(L"CONIN$");
  device.out = OpenDevice(L"CONOUT$");
  if (device.in != INVALID_HANDLE_VALUE && device.out != INVALID_HANDLE_VALUE &&
      GetConsoleMode(device.in, &device.savedInMode) && GetConsoleMode(device.out, &device.savedOutMode)) {
    device.console = true;
    device.modesSet = true;
    SetConsoleMode(device.out,
                   (device.savedOutMode | ENABLE_PROCESSED_OUTPUT) & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT));
    return true;
  }
  if (device.in != INVALID_HANDLE_VALUE) CloseHandle(device.in);
  if (device.out != INVALID_HANDLE_VALUE) CloseHandle(device.out);
  device.in = GetStdHandle(STD_INPUT_HANDLE);
  device.out = GetStdHandle(STD_OUTPUT_HANDLE);
  return false;
}

const char* DeviceStreamLineEnd() { return "\r\n"; }

void DeviceSend(const char* text, size_t length) {
  if (device.console) {
    const std::wstring wide = WideFromUtf8(text, length);
    for (size_t done = 0; done < wide.size();) {
      DWORD count = 0;
      if (!WriteConsoleW(device.out, wide.data() + done, static_cast<DWORD>(wide.size() - done), &count, nullptr)) {
        FailConsole(GetLastError(), IoDirection::Writing);
      }
      done += count;
    }
    return;
  }
  if (device.out == nullptr || device.out == INVALID_HANDLE_VALUE) return;  // no standard output at all
  for (size_t done = 0; done < length;) {
    DWORD count = 0;
    if (!WriteFile(device.out, text + done, static_cast<DWORD>(length - done), &count, nullptr)) {
      FailConsole(GetLastError(), IoDirection::Writing);
    }
    if (count == 0) FailRun(kWriteIncomplete, FailStep::ConsoleWrite);
    done += count;
  }
}

void DevicePlaceCursor(int column, int row) {
  ConsoleFlush();
  const CONSOLE_SCREEN_BUFFER_INFO info = BufferInfo();
  int bufferRow = info.srWindow.Bottom - (kScreenRows - row);
  if (bufferRow < info.srWindow.Top) bufferRow = info.srWindow.Top;
  SetCursor(static_cast<SHORT>(column - 1), static_cast<SHORT>(bufferRow));
}

void DeviceShowErasure(const ScreenModel& screen, const Erasure& erasure, int column, int row) {
  ConsoleFlush();
  const COORD cursor = BufferInfo().dwCursorPosition;
  const COORD at = {static_cast<SHORT>(cursor.X - (column - erasure.column)),
                    static_cast<SHORT>(cursor.Y - (row - erasure.row))};
  SetCursor(at.X, at.Y);
  if (erasure.rewrite) {
    // The character the mark joined, shown again without it.
    const Cell& cell = screen.cells[erasure.row - 1][erasure.column - 1];
    ConsoleEmit(cell.bytes, cell.length);
    ConsoleFlush();
    SetCursor(cursor.X, cursor.Y);
    return;
  }
  for (int i = 0; i < erasure.cells; ++i) ConsoleEmit(" ", 1);
  ConsoleFlush();
  SetCursor(at.X, at.Y);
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
  SetInputMode(device.savedInMode &
               ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
}

void DeviceEndLine() {
  if (device.console) SetInputMode(device.savedInMode);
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
