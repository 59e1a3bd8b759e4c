// Screen model rules (see screen_model.h).
#include "platform/screen_model.h"

#include <cstring>

#include "platform/stop_requests.h"

// Applies text, cursor moves and erasures to the caller's ScreenModel, and works out which bytes
// show the same change on a screen or a plain stream. WriteCharacter is the centre: WriteText
// loops over it, and RenderCharacter turns its result into bytes. A move left in pendingMove
// reaches the model only through BeginConsoleOperation, so that call must come before the text the
// move is meant for. Positions count from 1, cell indexes from 0.
PendingMove pendingMove;

namespace {

constexpr Character kBlank = {{' '}, 1};

void BlankRow(ScreenModel& screen, int row) {
  for (Character& cell : screen.cells[row - 1]) cell = kBlank;
}

void LineFeed(ScreenModel& screen) {
  if (screen.row < kScreenRows) {
    ++screen.row;
    return;
  }
  // The rows below the first move up as one block; source and destination overlap, so memcpy would
  // not do. The cursor stays on the bottom row.
  std::memmove(screen.cells[0], screen.cells[1], sizeof screen.cells - sizeof screen.cells[0]);
  BlankRow(screen, kScreenRows);
}

}  // namespace

void ClearScreen(ScreenModel& screen, int column, int row) {
  for (int r = 1; r <= kScreenRows; ++r) BlankRow(screen, r);
  screen.column = column;
  screen.row = row;
}

bool BeginConsoleOperation(ScreenModel& screen) {
  ActOnStopRequests();
  if (!pendingMove.pending) return false;
  // Cleared before the move is tried, so a position off the screen is dropped rather than tried
  // again at the next operation.
  pendingMove.pending = false;
  const int column = screen.column;
  const int row = screen.row;
  MoveCursor(screen, pendingMove.column, pendingMove.row);
  return column != screen.column || row != screen.row;
}

// At column 80 of row 25 the cell is filled before the scroll, so the character ends up in row 24
// and the cursor at column 1 of row 25.
bool PutCharacter(ScreenModel& screen, const Character& shown) {
  screen.cells[screen.row - 1][screen.column - 1] = shown;
  if (screen.column < kScreenColumns) {
    ++screen.column;
    return false;
  }
  screen.column = 1;
  LineFeed(screen);
  return true;
}

WrittenCharacter WriteCharacter(ScreenModel& screen, const char* text, size_t available) {
  if (text[0] == '\r') {
    screen.column = 1;
    return {Written::CarriageReturn, 1, {}};
  }
  if (text[0] == '\n') {
    LineFeed(screen);
    return {Written::LineFeed, 1, {}};
  }
  const size_t length = CharacterLength(text, available);
  const Character shown = ShownForm(text, length);
  const bool wrapped = PutCharacter(screen, shown);
  return {wrapped ? Written::WrappedCharacter : Written::Character, length, shown};
}

void WriteText(ScreenModel& screen, const char* text, size_t length) {
  // The step is the bytes taken, which must not be 0 or the loop would never end.
  for (size_t i = 0; i < length;) i += WriteCharacter(screen, text + i, length - i).length;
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
  screen.cells[screen.row - 1][screen.column - 1] = kBlank;
  return true;
}

StreamMove MoveStream(StreamCursor& stream, const ScreenModel& screen) {
  // From stream column 10 to screen column 4: a line end, then 3 spaces. From 4 to 10: 6 spaces
  // and no line end.
  StreamMove move = {screen.column < stream.column, 0};
  if (move.lineEnd) stream.column = 1;
  move.spaces = screen.column - stream.column;
  stream.column = screen.column;
  return move;
}

void AdvanceStream(StreamCursor& stream, Written kind) {
  if (kind == Written::LineFeed) {
    stream.column = 1;
  } else if (kind != Written::CarriageReturn) {
    // A wrapped character counts too, so the stream can pass column 80; the next MoveStream then
    // sees a smaller screen column and starts a new line.
    ++stream.column;
  }
}

Rendered RenderCharacter(ScreenModel& screen, StreamCursor& stream, bool onScreen, const char* streamLineEnd,
                         const char* text, size_t available) {
  const WrittenCharacter written = WriteCharacter(screen, text, available);
  AdvanceStream(stream, written.kind);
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
    case Written::WrappedCharacter:
      append(written.shown.bytes, written.shown.length);
      if (onScreen && written.kind == Written::WrappedCharacter) append("\r\n", 2);
      break;
  }
  return rendered;
}

std::string RowText(const ScreenModel& screen, int row) {
  std::string text;
  size_t kept = 0;  // length up to the last cell that is not blank
  for (const Character& cell : screen.cells[row - 1]) {
    text.append(cell.bytes, cell.length);
    // Blanks between words survive because a later non-blank cell raises the kept length, counted
    // in bytes, past them.
    if (!(cell.length == 1 && cell.bytes[0] == ' ')) kept = text.size();
  }
  text.resize(kept);
  return text;
}
