// The web page's console device: the page's terminal (an 80 x 25 terminal
// emulator in the page, reached through the functions the page puts on the
// module: tapemillTerminalWrite, tapemillNextByte, tapemillLineMode,
// tapemillDiscardKeys). It takes the same bytes as a POSIX terminal, so the
// shared console's text, moves and erasures are sent as they are:
//   CR LF                      line end, and the wrap after column 80
//   ESC [ row ; column H       cursor position
//   BS SP BS                   erase the character before the cursor
//   ESC [ A  ESC [ column G    up to a column of the row above (erase across a wrap)
//   ESC [ B  ESC [ 1 G         down to column 1 (after showing a character again there)
// A key read waits for the page's next input without blocking the page: the
// wait is an asynchronous one that the module's stack is unwound for. Outside
// a line read, Ctrl-C typed in the terminal is the interrupt key (the page
// notes it, and the run acts on it at its next read of a file); in a line
// read it is a byte, as in a terminal's raw mode.
#include <emscripten.h>

#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/console_device.h"
#include "platform/escape_sequences.h"

namespace {

constexpr int kKeyWaitMs = 100;  // tells a lone Esc from an escape sequence

EM_JS(void, WebTerminalWrite, (const char* text, size_t length), {
  Module.tapemillTerminalWrite(HEAPU8.slice(text, text + length));
});

// The next byte typed; -1 when `waitMs` (>= 0) passed without one.
EM_ASYNC_JS(int, WebNextByte, (int waitMs), { return await Module.tapemillNextByte(waitMs); });

EM_JS(void, WebLineMode, (int reading), { Module.tapemillLineMode(reading !== 0); });

EM_JS(void, WebDiscardKeys, (), { Module.tapemillDiscardKeys(); });

}  // namespace

bool DeviceOpen() { return true; }

const char* DeviceStreamLineEnd() { return "\n"; }

void DeviceSend(const char* text, size_t length) { WebTerminalWrite(text, length); }

void DevicePlaceCursor(int column, int row) {
  char move[32];
  const int length = std::snprintf(move, sizeof move, "\x1b[%d;%dH", row, column);
  ConsoleEmit(move, static_cast<size_t>(length));
}

void DeviceShowErasure(const ScreenModel& screen, const Erasure& erasure, int column, int row) {
  EmitErasure(screen, erasure, column, row);
}

int DeviceNextByte(bool soon) { return WebNextByte(soon ? kKeyWaitMs : -1); }

void DeviceBeginLine() { WebLineMode(1); }

void DeviceEndLine() { WebLineMode(0); }

void DeviceDiscardTypeAhead() { WebDiscardKeys(); }

void DeviceRestore() { WebLineMode(0); }

// The page has no signals that stop or end the process.
void ConsoleRestoreFromSignal() {}
void ConsoleResumeFromSignal() {}
