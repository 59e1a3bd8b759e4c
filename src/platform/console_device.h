// What a console implementation gives the shared line editor: the next key,
// and the echo of an edit on its screen.
#pragma once

#include <cstdint>

enum class LineKey : uint8_t { Character, Enter, EraseLast, EraseAll, Interrupt, Ignored };

struct Key {
  LineKey kind;
  uint8_t byte;  // the character, for LineKey::Character
};

Key DeviceNextKey();                   // blocks; end of input gives Enter
void DeviceEchoCharacter(uint8_t byte);
void DeviceEchoErase();                // erases the cell before the cursor
void DeviceEchoLineEnd();
[[noreturn]] void DeviceInterrupt();   // shows "^C" and ends the run
