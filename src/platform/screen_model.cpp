// Screen model rules (see screen_model.h).
#include "platform/screen_model.h"

#include <cstring>

PendingMove pendingMove;

void ApplyPendingMove(ScreenModel& screen) {
  if (!pendingMove.pending) return;
  pendingMove.pending = false;
  MoveCursor(screen, pendingMove.column, pendingMove.row);
}

namespace {

void ScrollUp(ScreenModel& screen) {
  std::memmove(screen.cells[0], screen.cells[1], sizeof screen.cells - sizeof screen.cells[0]);
  std::memset(screen.cells[kScreenRows - 1], ' ', kScreenColumns);
}

}  // namespace

void ClearScreen(ScreenModel& screen, int column, int row) {
  std::memset(screen.cells, ' ', sizeof screen.cells);
  screen.column = column;
  screen.row = row;
}

char ShownAs(uint8_t byte) { return byte < 0x20 || byte == 0x7F ? '?' : static_cast<char>(byte); }

bool PutCharacter(ScreenModel& screen, uint8_t byte) {
  screen.cells[screen.row - 1][screen.column - 1] = ShownAs(byte);
  if (screen.column < kScreenColumns) {
    ++screen.column;
    return false;
  }
  screen.column = 1;
  LineFeed(screen);
  return true;
}

void CarriageReturn(ScreenModel& screen) { screen.column = 1; }

void LineFeed(ScreenModel& screen) {
  if (screen.row < kScreenRows) {
    ++screen.row;
  } else {
    ScrollUp(screen);
  }
}

bool MoveCursor(ScreenModel& screen, int column, int row) {
  if (!OnScreen(column, row)) return false;
  screen.column = column;
  screen.row = row;
  return true;
}

bool EraseBack(ScreenModel& screen) {
  if (screen.column > 1) {
    --screen.column;
  } else if (screen.row > 1) {
    --screen.row;
    screen.column = kScreenColumns;
  } else {
    return false;
  }
  screen.cells[screen.row - 1][screen.column - 1] = ' ';
  return true;
}

std::string RowText(const ScreenModel& screen, int row) {
  std::string text(screen.cells[row - 1], kScreenColumns);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}
