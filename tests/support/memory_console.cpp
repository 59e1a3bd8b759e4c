// In-memory console device: the shared console's screen model is the whole
// screen, the keys come from a queue, and everything else is the shared
// console the program ships.
#include "memory_console.h"

#include "console/screen_model.h"
#include "platform/console.h"
#include "platform/console_device.h"

namespace {
std::string keys;
size_t nextKey;
std::vector<std::pair<int, int>> cursorAtReads;
int writes;
}  // namespace

void MemoryConsoleReset(int column, int row) {
  ResetConsole(column, row);
  keys.clear();
  nextKey = 0;
  cursorAtReads.clear();
  writes = 0;
}

void MemoryConsoleType(const std::string& typed) { keys += typed; }

std::string MemoryScreen() {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) text += RowText(ConsoleScreen(), row) + "\n";
  return text;
}

std::string MemoryScreenRow(int row) { return RowText(ConsoleScreen(), row); }
int MemoryConsoleWrites() { return writes; }

// Where the cursor stands once the move not yet applied is.
int MemoryCursorColumn() { return pendingMove.pending ? pendingMove.column : ConsoleScreen().column; }
int MemoryCursorRow() { return pendingMove.pending ? pendingMove.row : ConsoleScreen().row; }
const std::vector<std::pair<int, int>>& MemoryCursorAtReads() { return cursorAtReads; }

bool DeviceOpen() { return true; }
const char* DeviceStreamLineEnd() { return "\n"; }
void DeviceSend(const char*, size_t) { ++writes; }
void DevicePlaceCursor(int, int) {}
void DeviceShowErasure(const ScreenModel&, const Erasure&, int, int) {}

// The queue holds every key at once: a byte that belongs to a key comes "soon".
int DeviceNextByte(bool) {
  if (nextKey == keys.size()) return -1;
  return static_cast<uint8_t>(keys[nextKey++]);
}

void DeviceBeginLine() { cursorAtReads.emplace_back(ConsoleScreen().column, ConsoleScreen().row); }
void DeviceEndLine() {}
void DeviceDiscardTypeAhead() { nextKey = keys.size(); }
void DeviceRestore() {}
void ConsoleRestoreFromSignal() {}
void ConsoleResumeFromSignal() {}
