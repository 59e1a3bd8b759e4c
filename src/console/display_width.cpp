// The width table (display_width_table.inc, made by tools/make_width_table.py
// from the Unicode database) searched by code point.
#include "console/display_width.h"

#include <cstdint>

namespace {

struct CodeRange {
  uint32_t low;
  uint32_t high;
};

#include "console/display_width_table.inc"

template <size_t N>
bool InRanges(const CodeRange (&ranges)[N], uint32_t code) {
  size_t low = 0;
  size_t high = N;
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (code < ranges[middle].low) {
      high = middle;
    } else if (code > ranges[middle].high) {
      low = middle + 1;
    } else {
      return true;
    }
  }
  return false;
}

// The code point of a valid sequence of 2 to 4 bytes.
uint32_t CodePoint(const Character& character) {
  const uint8_t lead = static_cast<uint8_t>(character.bytes[0]);
  uint32_t code = lead & (0x7Fu >> character.length);
  for (size_t i = 1; i < character.length; ++i) code = code << 6 | (static_cast<uint8_t>(character.bytes[i]) & 0x3Fu);
  return code;
}

}  // namespace

int DisplayWidth(const Character& character) {
  if (character.length < 2 || CharacterLength(character.bytes, character.length) != character.length) return 1;
  const uint32_t code = CodePoint(character);
  if (InRanges(kZeroWidth, code)) return 0;
  if (InRanges(kDoubleWidth, code)) return 2;
  return 1;
}
