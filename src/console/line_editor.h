// The line input's rules, shared by every console: UTF-8 characters kept and
// echoed whole, Backspace and Esc, escape sequences ignored, the length limit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/utf8.h"

constexpr size_t kLineInputLimit = 126;  // bytes, never splitting a character

enum class LineKey : uint8_t { Character, Enter, EraseLast, EraseAll, Interrupt, Ignored };

// A byte typed at a terminal or console: Enter, Backspace (BS or DEL), Esc,
// Ctrl-C; other control bytes are ignored, the rest is text.
LineKey EditingKeyOf(uint8_t byte);
// A byte of a line read from a stream: LF ends it, control bytes are dropped.
LineKey StreamKeyOf(uint8_t byte);

// Reads keys until Enter (or the end of the input), echoing and editing;
// keeps at most kLineInputLimit bytes in `line`, never part of a character,
// and returns the length. Ctrl-C ends the run (InterruptTyped).
size_t EditLine(char* line);

// Takes `text` as a whole line given at once, by the rules of a line read
// from a stream: control bytes (line ends too) dropped, at most
// kLineInputLimit bytes kept in `line`, never part of a character. Returns
// the length.
size_t TakeGivenLine(const char* text, size_t length, char* line);

// Forgets bytes read ahead of the line editor (with the type-ahead).
void DiscardGivenBackBytes();

// What the line being read holds so far (the characters kept, in order).
const char* TypedSoFar(size_t& length);

// What the console (console.cpp) gives the line editor: the next byte typed
// (-1 at the end of the input; `soon` waits only briefly, for the rest of a
// key), what a byte means on it, the echo of an edit, and the end of the run
// by Ctrl-C, which does not return.
int LineNextByte(bool soon);
LineKey LineKeyOf(uint8_t byte);
void EchoCharacter(const Character& character);
void EchoErase(const Character& erased);  // `erased` is the character before the cursor
void EchoLineEnd();
[[noreturn]] void InterruptTyped();
