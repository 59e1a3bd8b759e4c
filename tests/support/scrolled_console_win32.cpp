// Leaves the console as a user who scrolled down past the end of the text
// does: a buffer of 300 rows, taller than the window, N lines written, and
// the window's top row on the cursor's row, the rows below it empty.
// usage: scrolled_console LINES
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (out == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(out, &info)) return 2;
  if (!SetConsoleScreenBufferSize(out, COORD{info.dwSize.X, 300})) return 3;
  const int lines = argc > 1 ? std::atoi(argv[1]) : 40;
  for (int i = 1; i <= lines; ++i) {
    char line[32];
    const int length = std::snprintf(line, sizeof line, "line %d\r\n", i);
    DWORD done = 0;
    if (!WriteConsoleA(out, line, static_cast<DWORD>(length), &done, nullptr)) return 4;
  }
  if (!GetConsoleScreenBufferInfo(out, &info)) return 2;
  const SHORT height = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top);
  const SHORT top = info.dwCursorPosition.Y;
  const SMALL_RECT window = {info.srWindow.Left, top, info.srWindow.Right, static_cast<SHORT>(top + height)};
  return SetConsoleWindowInfo(out, TRUE, &window) ? 0 : 5;
}
