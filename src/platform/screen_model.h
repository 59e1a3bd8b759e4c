// The 80 x 25 screen as cells and a cursor, with the rules every console
// follows: a character in the last column moves the cursor at once to column
// 1 of the next row, a line feed on the bottom row scrolls the screen up one
// line, and a cursor position off the screen is ignored.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console.h"

struct ScreenModel {
  char cells[kScreenRows][kScreenColumns];  // what each position shows
  int column;                                // cursor, 1 to kScreenColumns
  int row;                                   // cursor, 1 to kScreenRows
};

// Blank screen, cursor at (column, row).
void ClearScreen(ScreenModel& screen, int column, int row);

// The cell's character for a byte: control bytes show as '?'.
char ShownAs(uint8_t byte);

// Shows one byte at the cursor and advances it; true when that wrapped the
// cursor to the next row.
bool PutCharacter(ScreenModel& screen, uint8_t byte);
void CarriageReturn(ScreenModel& screen);
void LineFeed(ScreenModel& screen);
// Moves the cursor; false (and no change) when the position is off the screen.
bool MoveCursor(ScreenModel& screen, int column, int row);
// Applies the console's pending move, if any, to the screen.
void ApplyPendingMove(ScreenModel& screen);
// Moves back one cell, to the last column of the row above from column 1,
// and blanks it. Returns false at the top-left corner.
bool EraseBack(ScreenModel& screen);

// Row `row` (1-based) without trailing blanks.
std::string RowText(const ScreenModel& screen, int row);
