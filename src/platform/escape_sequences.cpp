/*
 * Turns an erasure already made on the screen model into backspaces, spaces and cursor escapes,
 * queued through ConsoleEmit for the console's next flush.
 */
#include "platform/escape_sequences.h"

#include <cstdio>
#include <cstring>

#include "platform/console_device.h"

namespace {

void EmitText(const char* text) { ConsoleEmit(text, std::strlen(text)); }

}  // namespace

void EmitErasure(const ScreenModel& screen, const Erasure& erasure, int column, int row) {
  char move[32];
  if (erasure.rewrite) {
    // Back to the character the mark joined, which is shown again without it.
    const Cell& cell = screen.cells[erasure.row - 1][erasure.column - 1];
    if (erasure.row == row) {
      for (int i = erasure.column; i < column; ++i) EmitText("\b");
      ConsoleEmit(cell.bytes, cell.length);
    } else {
      ConsoleEmit(move, static_cast<size_t>(std::snprintf(move, sizeof move, "\x1b[A\x1b[%dG", erasure.column)));
      ConsoleEmit(cell.bytes, cell.length);
      // Moving down keeps the column, so column 1 of the lower row has to be set separately.
      EmitText("\x1b[B\x1b[1G");
    }
  } else if (!erasure.rowAbove) {
    for (int i = 0; i < erasure.cells; ++i) EmitText("\b");
    for (int i = 0; i < erasure.cells; ++i) EmitText(" ");
    for (int i = 0; i < erasure.cells; ++i) EmitText("\b");
  } else {
    const size_t length = static_cast<size_t>(std::snprintf(move, sizeof move, "\x1b[A\x1b[%dG", erasure.column));
    ConsoleEmit(move, length);
    for (int i = 0; i < erasure.cells; ++i) EmitText(" ");
    // Skips the three bytes of ESC [ A: the cursor is already on the upper row, and sending them
    // again would climb one more.
    ConsoleEmit(move + 3, length - 3);  // back to that column
  }
}
