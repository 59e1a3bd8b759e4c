// UTF-8 decoding by the standard's table of well-formed sequences: no
// overlong forms, no surrogates, nothing above U+10FFFF.
#include "console/utf8.h"

namespace {

// The range the second byte of a sequence must fall in, by its lead byte.
void SecondByteRange(uint8_t lead, uint8_t& low, uint8_t& high) {
  low = 0x80;
  high = 0xBF;
  // Each lead narrows one end: E0 and F0 shut out overlong forms (E0 80 80), ED the surrogates, F4
  // what lies above U+10FFFF.
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
}

}  // namespace

size_t ExpectedLength(uint8_t lead) {
  // C0 and C1 could begin only overlong forms, so they count as single bytes.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

size_t CharacterLength(const char* text, size_t available) {
  const uint8_t lead = static_cast<uint8_t>(text[0]);
  const size_t expected = ExpectedLength(lead);
  // A sequence cut off by the end of the text counts as one byte, as do its remaining bytes in
  // turn.
  if (expected == 1 || available < expected) return 1;
  uint8_t low;
  uint8_t high;
  SecondByteRange(lead, low, high);
  for (size_t i = 1; i < expected; ++i) {
    const uint8_t byte = static_cast<uint8_t>(text[i]);
    if (byte < low || byte > high) return 1;
    // The narrowed range holds for the second byte alone.
    low = 0x80;
    high = 0xBF;
  }
  return expected;
}

Character ShownForm(const char* text, size_t length) {
  Character shown = {{'?'}, 1};
  const uint8_t lead = static_cast<uint8_t>(text[0]);
  // A single byte from 0x80 up is never valid by itself; a longer one must be a single whole
  // sequence.
  bool printable = length == 1 ? lead >= 0x20 && lead < 0x7F : CharacterLength(text, length) == length;
  if (length == 2 && lead == 0xC2 && static_cast<uint8_t>(text[1]) < 0xA0) printable = false;  // C1 controls
  if (!printable) return shown;
  for (size_t i = 0; i < length; ++i) shown.bytes[i] = text[i];
  shown.length = static_cast<uint8_t>(length);
  return shown;
}

std::string ShownText(const char* text, size_t length) {
  std::string shown;
  for (size_t i = 0; i < length;) {
    const size_t size = CharacterLength(text + i, length - i);
    const Character character = ShownForm(text + i, size);
    shown.append(character.bytes, character.length);
    // Steps by the bytes read, not those shown: C2 85 gives one "?" and moves on by 2.
    i += size;
  }
  return shown;
}
