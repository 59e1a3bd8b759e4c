// The 80 x 25 screen as cells and a cursor, with the rules every console
// follows: a carriage return goes to column 1, a line feed one row down and
// on the bottom row scrolls the screen up one line; a character takes the
// cells a terminal gives it (one, two for a double-width character, none for
// a combining mark, which joins the character before it), and one that ends
// in the last column moves the cursor at once to column 1 of the next row; a
// double-width character that does not fit in the last column goes to the
// next row first, leaving that column blank; a cursor position off the
// screen is ignored. Each console keeps one model and sends what it changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/screen_size.h"
#include "console/utf8.h"

// One position of the screen.
struct Cell {
  char bytes[12];  // the character shown, with the marks that combine with it
  uint8_t length;  // 0 for the right half of the double-width character before it
  bool padding;    // a last column left blank because a double-width character did not fit
};

struct ScreenModel {
  Cell cells[kScreenRows][kScreenColumns];  // what each position shows
  int column;                                // cursor, 1 to kScreenColumns
  int row;                                   // cursor, 1 to kScreenRows
};

// Blank screen, cursor at (column, row).
void ClearScreen(ScreenModel& screen, int column, int row);

// What writing the first character of a text did to the screen.
enum class Written : uint8_t { CarriageReturn, LineFeed, Character };
struct WrittenCharacter {
  Written kind;
  size_t length;       // bytes of the text taken
  Character shown;     // for Character: what the cells show
  int width;           // for Character: the cells it took, 0 to 2
  bool lineEndBefore;  // a double-width character went to the next row first
  bool lineEndAfter;   // it ended in the last column: the cursor went to the next row
};

// Writes the character that starts `text` (`available` > 0) at the cursor.
WrittenCharacter WriteCharacter(ScreenModel& screen, const char* text, size_t available);
// Writes a whole text.
void WriteText(ScreenModel& screen, const char* text, size_t length);
// Shows one character at the cursor.
WrittenCharacter PutCharacter(ScreenModel& screen, const Character& shown);
// Moves the cursor; false (and no change) when the position is off the screen.
bool MoveCursor(ScreenModel& screen, int column, int row);

// What erasing the character before the cursor changed, for a console to
// show: `cells` cells blanked from the cursor's new position on (on the row
// above when `rowAbove`), or, for a combining mark, the cell that held it
// shown again at (`column`, `row`).
struct Erasure {
  int cells;
  bool rowAbove;
  bool rewrite;  // a combining mark left the cell at (column, row)
  int column;
  int row;
};
// Erases `erased`, the character before the cursor: moves back over the cells
// it took (to the row above from column 1, past a last column left blank) and
// blanks them. Nothing changes at the top-left corner.
Erasure EraseBack(ScreenModel& screen, const Character& erased);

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
void AdvanceStream(StreamCursor& stream, const WrittenCharacter& written);

// What a console sends for the first character of `text`: on a screen it
// draws, CR, LF, the character and the line ends of its wrap (CR LF); on a
// stream, the character and `streamLineEnd` for LF, nothing more.
struct Rendered {
  char bytes[8];
  size_t length;
  size_t taken;  // bytes of `text` it stands for
};
Rendered RenderCharacter(ScreenModel& screen, StreamCursor& stream, bool onScreen, const char* streamLineEnd,
                         const char* text, size_t available);

// Row `row` (1-based) without trailing blanks.
std::string RowText(const ScreenModel& screen, int row);
