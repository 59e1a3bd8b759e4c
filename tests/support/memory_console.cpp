// In-memory console: the screen model is the whole screen.
#include "memory_console.h"

#include <cstring>

#include "platform/console.h"
#include "platform/console_device.h"
#include "platform/failure.h"
#include "platform/line_editor.h"
#include "platform/screen_model.h"

namespace {
ScreenModel screen;
std::string keys;
size_t nextKey;
std::vector<std::pair<int, int>> cursorAtReads;
int writes;
volatile int interruptNoted;

void Show(uint8_t byte) {
  if (byte == '\r') {
    CarriageReturn(screen);
  } else if (byte == '\n') {
    LineFeed(screen);
  } else {
    PutCharacter(screen, byte);
  }
}
}  // namespace

void MemoryConsoleReset(int column, int row) {
  ClearScreen(screen, column, row);
  pendingMove.pending = false;
  keys.clear();
  nextKey = 0;
  cursorAtReads.clear();
  writes = 0;
  interruptNoted = 0;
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
  ApplyPendingMove(screen);
  return screen.column;
}
int MemoryCursorRow() {
  ApplyPendingMove(screen);
  return screen.row;
}
const std::vector<std::pair<int, int>>& MemoryCursorAtReads() { return cursorAtReads; }

void ConsoleWrite(const char* text, size_t length) {
  if (interruptNoted) DeviceInterrupt();
  ApplyPendingMove(screen);
  ++writes;
  for (size_t i = 0; i < length; ++i) Show(static_cast<uint8_t>(text[i]));
}

void ConsoleWriteText(const char* text) { ConsoleWrite(text, std::strlen(text)); }
void ConsoleWriteLineEnd() { ConsoleWrite("\r\n", 2); }

size_t ConsoleReadLine(char* line) {
  if (interruptNoted) DeviceInterrupt();
  ApplyPendingMove(screen);
  cursorAtReads.emplace_back(screen.column, screen.row);
  return EditLine(line);
}

void ConsoleNoteInterrupt() { interruptNoted = 1; }
void ConsoleRestore() {}
void ConsoleRestoreFromSignal() {}

Key DeviceNextKey() {
  if (nextKey == keys.size()) return {LineKey::Enter, 0};
  uint8_t byte = static_cast<uint8_t>(keys[nextKey++]);
  return {ClassifyKey(byte), byte};
}

void DeviceEchoCharacter(uint8_t byte) { Show(byte); }
void DeviceEchoErase() { EraseBack(screen); }
void DeviceEchoLineEnd() { ConsoleWriteLineEnd(); }

void DeviceInterrupt() {
  interruptNoted = 0;
  nextKey = keys.size();  // type-ahead is discarded
  ConsoleWriteText("^C");
  ConsoleWriteLineEnd();
  EndRun(255);
}
