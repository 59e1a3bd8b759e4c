// The 80 x 25 screen as cells and a cursor, with the rules every console
// follows: a carriage return goes to column 1, a line feed one row down and
// on the bottom row scrolls the screen up one line, a character fills one
// cell (a multi-byte UTF-8 character too) and in the last column moves the
// cursor at once to column 1 of the next row, and a cursor position off the
// screen is ignored. Each console keeps one model and sends what it changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/utf8.h"

struct ScreenModel {
  Character cells[kScreenRows][kScreenColumns];  // what each position shows
  int column;                                     // cursor, 1 to kScreenColumns
  int row;                                        // cursor, 1 to kScreenRows
};

// Blank screen, cursor at (column, row).
void ClearScreen(ScreenModel& screen, int column, int row);

// Every console operation starts here: a noted interrupt or signal ends the
// run first, then the cursor move made since the last operation is applied.
// True when the cursor moved.
bool BeginConsoleOperation(ScreenModel& screen);

// What writing the first character of a text did to the screen.
enum class Written : uint8_t { CarriageReturn, LineFeed, Character, WrappedCharacter };
struct WrittenCharacter {
  Written kind;
  size_t length;    // bytes of the text taken
  Character shown;  // for Character and WrappedCharacter: what the cell shows
};

// Writes the character that starts `text` (`available` > 0) at the cursor.
WrittenCharacter WriteCharacter(ScreenModel& screen, const char* text, size_t available);
// Writes a whole text.
void WriteText(ScreenModel& screen, const char* text, size_t length);
// Shows one character at the cursor; true when that wrapped to the next row.
bool PutCharacter(ScreenModel& screen, const Character& shown);
// Moves the cursor; false (and no change) when the position is off the screen.
bool MoveCursor(ScreenModel& screen, int column, int row);
// Moves back one cell, to the last column of the row above from column 1,
// and blanks it. Returns false at the top-left corner.
bool EraseBack(ScreenModel& screen);

// A console's text on a stream (standard output, no terminal) has no cursor
// to move: a move becomes spaces, after a line end when it goes back, and a
// line is never broken where the screen wraps. `column` is the stream's own.
struct StreamCursor {
  int column;
};
struct StreamMove {
  bool lineEnd;  // start a new line first
  int spaces;    // then write this many spaces
};
// What brings the stream to the screen cursor's column; the stream is then there.
StreamMove MoveStream(StreamCursor& stream, const ScreenModel& screen);
// Follows a character written on the stream.
void AdvanceStream(StreamCursor& stream, Written kind);

// What a console sends for the first character of `text`: on a screen it
// draws, CR, LF, the character and after the last column the wrap (CR LF);
// on a stream, the character and `streamLineEnd` for LF, nothing more.
struct Rendered {
  char bytes[8];
  size_t length;
  size_t taken;  // bytes of `text` it stands for
};
Rendered RenderCharacter(ScreenModel& screen, StreamCursor& stream, bool onScreen, const char* streamLineEnd,
                         const char* text, size_t available);

// Row `row` (1-based) without trailing blanks.
std::string RowText(const ScreenModel& screen, int row);
