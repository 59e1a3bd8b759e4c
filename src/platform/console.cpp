// The console operations every console shares, built on ConsoleWrite.
#include "platform/console.h"

#include <cstring>

void ConsoleWriteText(const char* text) { ConsoleWrite(text, std::strlen(text)); }

void ConsoleWriteLineEnd() { ConsoleWrite("\r\n", 2); }
