// What each system's console device gives the shared console (console.cpp):
// the device opened, text sent to it, the cursor placed, an erasure shown,
// the bytes typed, and its modes. Everything else, the screen model, the
// cursor's following, the echo and the stream form of text, is shared.
// Variants: terminal_console.cpp (POSIX), windows_console.cpp, and the
// tests' memory console.
#pragma once

#include <cstddef>

#include "console/screen_model.h"

// Opens the device at the first console operation. True when it is a screen
// that shows the 80 x 25 screen (a terminal, a console window); false when
// text goes to standard output as a stream and lines come from standard input.
bool DeviceOpen();
// The line end of text on a stream.
const char* DeviceStreamLineEnd();
// Sends text (UTF-8, whole characters) to the screen or the stream.
void DeviceSend(const char* text, size_t length);
// Places the screen's cursor at (column, row) of the 80 x 25 screen.
void DevicePlaceCursor(int column, int row);
// Shows what EraseBack changed on `screen`; (column, row) is where the
// cursor stood before.
void DeviceShowErasure(const ScreenModel& screen, const Erasure& erasure, int column, int row);
// The next byte typed (a screen) or read (standard input). -1 when the input
// has ended, or, when `soon`, when no byte followed within a short wait: the
// bytes of one key (an escape sequence, a UTF-8 character) arrive together.
int DeviceNextByte(bool soon);
// The line input's modes, set while a line is read.
void DeviceBeginLine();
void DeviceEndLine();
void DeviceDiscardTypeAhead();
// The device's modes as they were before the run.
void DeviceRestore();

// For the devices: text in the shared console's buffer, sent in one piece by
// ConsoleFlush at the end of each console operation.
void ConsoleEmit(const char* bytes, size_t length);
void ConsoleFlush();
// For a device whose line read was interrupted by a stop and goes on (after
// fg): sends `freshLine` (what starts a fresh line on it, a line end on the
// screen model), then shows again the row's text before the line and what
// was typed so far.
void ConsoleShowLineAgain(const char* freshLine, size_t length);

// The shared console's screen model, and for the tests' memory console a
// fresh console on a screen with the cursor at (column, row).
const ScreenModel& ConsoleScreen();
void ResetConsole(int column, int row);
