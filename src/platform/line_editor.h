// The line input's editing rules, shared by every console.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/console_device.h"

// The meaning of a key byte typed at a terminal.
LineKey ClassifyKey(uint8_t byte);

// Reads keys until Enter, echoing and editing; keeps at most kLineInputLimit
// bytes in `line` and returns the length.
size_t EditLine(char* line);
