// Characters as the console counts them: one valid UTF-8 sequence is one
// character, and so is each byte that does not begin a valid, complete one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One character's bytes.
struct Character {
  char bytes[4];
  uint8_t length;  // 1 to 4
};

// Bytes of the character at the start of `text` (1 to 4; `available` > 0).
size_t CharacterLength(const char* text, size_t available);

// Bytes a character starting with `lead` has when it is valid: 1 for ASCII,
// 2 to 4 for a UTF-8 lead byte, 1 for a byte that cannot start a sequence.
size_t ExpectedLength(uint8_t lead);

// The character as a terminal may show it: itself when it is valid UTF-8 and
// printable, "?" for C0 and C1 control characters, DEL and invalid bytes, so
// that text can never send a control sequence.
Character ShownForm(const char* text, size_t length);

// A whole text as ShownForm shows each of its characters: a name can hold
// any byte, a carriage return or line feed too, and written as it is it could
// move the cursor or fake a line.
std::string ShownText(const char* text, size_t length);
inline std::string ShownText(const std::string& text) { return ShownText(text.data(), text.size()); }
