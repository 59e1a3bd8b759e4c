// In-memory console: the screen model is the whole screen, the keys come from
// a queue, and the rules are the shared ones the program ships.
#include "memory_console.h"

#include "platform/console.h"
#include "platform/console_device.h"
#include "platform/line_editor.h"
#include "platform/screen_model.h"

namespace {
ScreenModel screen;
std::string keys;
size_t nextKey;
std::vector<std::pair<int, int>> cursorAtReads;
int writes;
}  // namespace

void MemoryConsoleReset(int column, int row) {
  ClearScreen(screen, column, row);
  pendingMove.pending = false;
  keys.clear();
  nextKey = 0;
  cursorAtReads.clear();
  writes = 0;
  DiscardHeldBytes();
}

void MemoryConsoleType(const std::string& typed) { keys += typed; }

std::string MemoryScreen() {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) text += RowText(screen, row) + "\n";
  return text;
}

std::string MemoryScreenRow(int row) { return RowText(screen, row); }
int MemoryConsoleWrites() { return writes; }

int MemoryCursorColumn() {
  if (pendingMove.pending) MoveCursor(screen, pendingMove.column, pendingMove.row);
  pendingMove.pending = false;
  return screen.column;
}
int MemoryCursorRow() {
  MemoryCursorColumn();
  return screen.row;
}
const std::vector<std::pair<int, int>>& MemoryCursorAtReads() { return cursorAtReads; }

void ConsoleWrite(const char* text, size_t length) {
  BeginConsoleOperation(screen);
  ++writes;
  WriteText(screen, text, length);
}

size_t ConsoleReadLine(char* line) {
  BeginConsoleOperation(screen);
  cursorAtReads.emplace_back(screen.column, screen.row);
  return EditLine(line);
}

void ConsoleDiscardTypeAhead() {
  DiscardHeldBytes();
  nextKey = keys.size();
}
void ConsoleRestore() {}
void ConsoleRestoreFromSignal() {}
void ConsoleResumeFromSignal() {}

// The queue holds every key at once: a byte that belongs to a key comes "soon".
int DeviceNextByte(bool) {
  if (nextKey == keys.size()) return -1;
  return static_cast<uint8_t>(keys[nextKey++]);
}
LineKey DeviceKeyOf(uint8_t byte) { return EditingKeyOf(byte); }

void DeviceEchoCharacter(const Character& character) { PutCharacter(screen, character); }
void DeviceEchoErase(const Character& erased) { EraseBack(screen, erased); }
void DeviceEchoLineEnd() { ConsoleWriteLineEnd(); }
