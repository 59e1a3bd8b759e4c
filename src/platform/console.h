// The text console: a screen of 80 columns by 25 rows with a cursor (1-based
// column and row), text output with wrap and scroll, a line input, and the
// interrupt key. The console (console.cpp) is the same on every system; it
// runs over a device chosen at link time (console_device.h): the terminal of
// a POSIX system, the Windows console, or the tests' memory console.
#pragma once

#include <cstddef>

#include "console/line_editor.h"
#include "console/screen_size.h"

// Writes text at the cursor: a carriage return goes to column 1, a line feed
// one row down (scrolling on the bottom row), each UTF-8 character takes the
// cells a terminal gives it; control characters and invalid bytes show as "?".
void ConsoleWrite(const char* text, size_t length);
void ConsoleWriteText(const char* text);
void ConsoleWriteLineEnd();

// A cursor move not yet applied to the screen: the console applies it before
// the next text is shown or read, so that moves alone cost no output.
struct PendingMove {
  int column;
  int row;
  bool pending;
};
extern PendingMove pendingMove;

// Moves the cursor; a position off the screen is ignored.
inline void ConsoleMoveCursor(int column, int row) {
  if (OnScreen(column, row)) pendingMove = {column, row, true};
}

// Set before the first console operation when the run will read no key (the
// copyright line is given and there is no trace): the terminal's modes are
// then left as they are. Runs at one terminal at the same time (xargs -P)
// would otherwise each take the modes another run set for the terminal's
// own, and the last to end could leave it without echo.
extern bool consoleReadsNoKeys;

// Reads one line of at most kLineInputLimit bytes into `line`; returns its length.
size_t ConsoleReadLine(char* line);

// Drops the keys typed but not yet read.
void ConsoleDiscardTypeAhead();

// Puts the terminal's modes back as they were before the run.
void ConsoleRestore();

// For the process's signal handlers (async-signal-safe): the terminal's modes
// as before the run while the process is stopped or dies at once, and the
// run's own modes again when it goes on.
void ConsoleRestoreFromSignal();
void ConsoleResumeFromSignal();
