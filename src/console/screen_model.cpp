// Screen model rules (see screen_model.h).
#include "console/screen_model.h"

#include <cstring>

#include "console/display_width.h"

namespace {

// A blank is a space of length 1. Length 0 is kept for right halves, which is how the code below
// recognizes a double-width character.
constexpr Cell kBlank = {{' '}, 1, false};
constexpr Cell kRightHalf = {{}, 0, false};

// Turns 1-based positions into indexes without a check: the caller keeps them on the screen.
Cell& CellAt(ScreenModel& screen, int column, int row) { return screen.cells[row - 1][column - 1]; }

void BlankRow(ScreenModel& screen, int row) {
  for (Cell& cell : screen.cells[row - 1]) cell = kBlank;
}

// The column stays as it is; NextRow is the one that also returns to column 1.
void LineFeed(ScreenModel& screen) {
  if (screen.row < kScreenRows) {
    ++screen.row;
    return;
  }
  // Moves rows 2 to 25 up by one. Source and target overlap, hence memmove.
  std::memmove(screen.cells[0], screen.cells[1], sizeof screen.cells - sizeof screen.cells[0]);
  BlankRow(screen, kScreenRows);
}

void NextRow(ScreenModel& screen) {
  screen.column = 1;
  LineFeed(screen);
}

// Starting from a blank drops the marks and the padding flag of whatever the cell held.
Cell Shown(const Character& character) {
  Cell cell = kBlank;
  std::memcpy(cell.bytes, character.bytes, character.length);
  cell.length = character.length;
  return cell;
}

// The cell before (column, row) in reading order that holds a character:
// the left half of a double-width one, not a last column left blank.
// False at the top-left corner.
bool CellBefore(const ScreenModel& screen, int& column, int& row) {
  if (column > 1) {
    --column;
  } else if (row > 1) {
    --row;
    column = kScreenColumns;
    // Must come before the test for a right half: with a double-width character in 78 and 79 and
    // column 80 padded, this goes to 79 and the next step to 78.
    if (screen.cells[row - 1][column - 1].padding) --column;
  } else {
    return false;
  }
  if (screen.cells[row - 1][column - 1].length == 0 && column > 1) --column;
  return true;
}

// A combining mark joins the character before the cursor; it takes no cell.
void JoinCharacterBefore(ScreenModel& screen, const Character& mark) {
  // Works on copies, as the cursor itself must not move. At the top-left corner there is nothing
  // to join and the mark is dropped.
  int column = screen.column;
  int row = screen.row;
  if (!CellBefore(screen, column, row)) return;
  Cell& cell = CellAt(screen, column, row);
  if (cell.length + mark.length > sizeof cell.bytes) return;  // more marks than a cell keeps
  std::memcpy(cell.bytes + cell.length, mark.bytes, mark.length);
  cell.length = static_cast<uint8_t>(cell.length + mark.length);
}

}  // namespace

// The cursor is stored unchecked, unlike in MoveCursor.
void ClearScreen(ScreenModel& screen, int column, int row) {
  for (int r = 1; r <= kScreenRows; ++r) BlankRow(screen, r);
  screen.column = column;
  screen.row = row;
}

// Takes a character already in its shown form. The width is settled first, since it decides
// whether the cursor moves at all and whether a wrap comes before the character.
WrittenCharacter PutCharacter(ScreenModel& screen, const Character& shown) {
  WrittenCharacter written = {Written::Character, shown.length, shown, DisplayWidth(shown), false, false};
  if (written.width == 0) {
    JoinCharacterBefore(screen, shown);
    return written;
  }
  if (written.width == 2 && screen.column == kScreenColumns) {
    // Set before NextRow moves the cursor away. The flag is part of the cell, so it scrolls along
    // with it.
    CellAt(screen, screen.column, screen.row).padding = true;
    NextRow(screen);
    written.lineEndBefore = true;
  }
  CellAt(screen, screen.column, screen.row) = Shown(shown);
  // Leaves the cursor on the right half, so the step below serves both widths: a character put at
  // 79 fills 79 and 80, then wraps.
  if (written.width == 2) CellAt(screen, ++screen.column, screen.row) = kRightHalf;
  if (screen.column < kScreenColumns) {
    ++screen.column;
  } else {
    NextRow(screen);
    written.lineEndAfter = true;
  }
  return written;
}

WrittenCharacter WriteCharacter(ScreenModel& screen, const char* text, size_t available) {
  if (text[0] == '\r') {
    screen.column = 1;
    return {Written::CarriageReturn, 1, {}, 0, false, false};
  }
  if (text[0] == '\n') {
    LineFeed(screen);
    return {Written::LineFeed, 1, {}, 0, false, false};
  }
  const size_t length = CharacterLength(text, available);
  WrittenCharacter written = PutCharacter(screen, ShownForm(text, length));
  // The text's length, not the shown one: a two-byte C1 control is shown as a one-byte "?", and a
  // caller stepping by 1 would land inside it.
  written.length = length;
  return written;
}

void WriteText(ScreenModel& screen, const char* text, size_t length) {
  for (size_t i = 0; i < length;) i += WriteCharacter(screen, text + i, length - i).length;
}

bool MoveCursor(ScreenModel& screen, int column, int row) {
  if (!OnScreen(column, row)) return false;
  screen.column = column;
  screen.row = row;
  return true;
}

// The erasure starts out as "nothing changed" at the present cursor, which is what the top-left
// corner returns.
Erasure EraseBack(ScreenModel& screen, const Character& erased) {
  Erasure erasure = {0, false, false, screen.column, screen.row};
  const Character shown = ShownForm(erased.bytes, erased.length);
  int column = screen.column;
  int row = screen.row;
  if (!CellBefore(screen, column, row)) return erasure;
  Cell& cell = CellAt(screen, column, row);
  // A joined mark is last in its cell, so a shorter length removes it. The cursor stays where it
  // is.
  if (DisplayWidth(shown) == 0) {
    // The mark leaves the character it joined, which is shown again.
    if (cell.length >= shown.length) cell.length = static_cast<uint8_t>(cell.length - shown.length);
    erasure.rewrite = true;
    erasure.column = column;
    erasure.row = row;
    return erasure;
  }
  // Compared before the cursor is moved, while screen.row is still the old row.
  erasure.rowAbove = row != screen.row;
  // The width is read from the cells: a right half next to the cell means two.
  erasure.cells = (column < kScreenColumns && CellAt(screen, column + 1, row).length == 0) ? 2 : 1;
  for (int i = 0; i < erasure.cells; ++i) CellAt(screen, column + i, row) = kBlank;
  // Clears a padded last column too. A character in 78 and 79 leaves 80 to blank; one that ended
  // in 80 leaves nothing.
  if (erasure.rowAbove && column + erasure.cells <= kScreenColumns) CellAt(screen, kScreenColumns, row) = kBlank;
  screen.column = column;
  screen.row = row;
  erasure.column = column;
  erasure.row = row;
  return erasure;
}

// From stream column 10 to screen column 4: a line end, then 3 spaces. From 4 to 10: 6 spaces. The
// count is never negative, as the line end puts the stream at column 1.
StreamMove MoveStream(StreamCursor& stream, const ScreenModel& screen) {
  StreamMove move = {screen.column < stream.column, 0};
  if (move.lineEnd) stream.column = 1;
  move.spaces = screen.column - stream.column;
  stream.column = screen.column;
  return move;
}

// A carriage return changes nothing here; the next MoveStream sees the screen's column behind and
// starts a new line. The column can pass 80, since a stream is not wrapped.
void AdvanceStream(StreamCursor& stream, const WrittenCharacter& written) {
  if (written.kind == Written::LineFeed) {
    stream.column = 1;
  } else if (written.kind == Written::Character) {
    stream.column += written.width;
  }
}

Rendered RenderCharacter(ScreenModel& screen, StreamCursor& stream, bool onScreen, const char* streamLineEnd,
                         const char* text, size_t available) {
  const WrittenCharacter written = WriteCharacter(screen, text, available);
  AdvanceStream(stream, written);
  // The 8 bytes have room for CR LF, a 4-byte character and CR LF. append does not check, so
  // streamLineEnd has to fit as well.
  Rendered rendered = {{}, 0, written.length};
  auto append = [&rendered](const char* bytes, size_t length) {
    std::memcpy(rendered.bytes + rendered.length, bytes, length);
    rendered.length += length;
  };
  switch (written.kind) {
    case Written::CarriageReturn:
      if (onScreen) append("\r", 1);
      break;
    case Written::LineFeed:
      if (onScreen) {
        append("\n", 1);
      } else {
        append(streamLineEnd, std::strlen(streamLineEnd));
      }
      break;
    case Written::Character:
      if (onScreen && written.lineEndBefore) append("\r\n", 2);
      append(written.shown.bytes, written.shown.length);
      if (onScreen && written.lineEndAfter) append("\r\n", 2);
      break;
  }
  return rendered;
}

std::string RowText(const ScreenModel& screen, int row) {
  std::string text;
  size_t kept = 0;  // length up to the last cell that is not blank
  for (const Cell& cell : screen.cells[row - 1]) {
    text.append(cell.bytes, cell.length);
    // Taken after the append and in bytes, since a cell can hold several. A space that carries a
    // mark is longer than 1 and counts as text.
    if (cell.length != 0 && !(cell.length == 1 && cell.bytes[0] == ' ')) kept = text.size();
  }
  text.resize(kept);
  return text;
}
