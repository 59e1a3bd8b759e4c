// What a console gives the shared line editor: the keyboard's bytes, what a
// byte means on it, and the echo of an edit on its screen.
#pragma once

#include <cstdint>

#include "platform/utf8.h"

enum class LineKey : uint8_t { Character, Enter, EraseLast, EraseAll, Interrupt, Ignored };

// The next byte typed. -1 when the input has ended, or, when `soon`, when no
// byte followed within a short wait: the bytes of one key (an escape
// sequence, a UTF-8 character) arrive together.
int DeviceNextByte(bool soon);
// The meaning of a byte on this device (EditingKeyOf or StreamKeyOf).
LineKey DeviceKeyOf(uint8_t byte);

void DeviceEchoCharacter(const Character& character);
void DeviceEchoErase(const Character& erased);  // erases `erased`, the character before the cursor
void DeviceEchoLineEnd();
