// Line editing. A character is a whole UTF-8 sequence or one byte that is not
// part of one; Backspace erases the last character, Esc the whole entry; a
// character that would pass the limit is dropped without echo. After Esc, an
// escape sequence that follows at once (ESC [ parameters final byte, or
// ESC O x: arrow and function keys) is read whole and ignored; a byte that
// cannot belong to one, such as Enter or Ctrl-C, ends it and counts as a key.
#include "console/line_editor.h"

#include <cstring>

namespace {

constexpr uint8_t kInterruptByte = 0x03;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kDelete = 0x7F;

// Bytes read ahead and given back, oldest first.
uint8_t givenBack[4];
size_t givenBackCount;

// The line being edited, for a console that shows it again.
const char* editedLine;
size_t editedLength;

void GiveBack(uint8_t byte) {
  if (givenBackCount < sizeof givenBack) givenBack[givenBackCount++] = byte;
}

int NextByte(bool soon) {
  if (givenBackCount == 0) return LineNextByte(soon);
  const uint8_t byte = givenBack[0];
  std::memmove(givenBack, givenBack + 1, --givenBackCount);
  return byte;
}

// A byte that can end or continue an escape sequence: not a control byte.
bool InSequence(int byte) { return byte >= 0x20 && byte <= 0x7E; }
bool FinalByte(int byte) { return byte >= 0x40 && byte <= 0x7E; }

// After an Esc: true when an escape sequence followed, which is consumed.
bool SkipEscapeSequence() {
  const int next = NextByte(true);
  if (next == '[') {
    for (int byte = NextByte(true); byte >= 0; byte = NextByte(true)) {
      if (!InSequence(byte)) {
        GiveBack(static_cast<uint8_t>(byte));
        break;
      }
      if (FinalByte(byte)) break;
    }
    return true;
  }
  if (next == 'O') {
    const int byte = NextByte(true);
    if (byte >= 0 && !FinalByte(byte)) GiveBack(static_cast<uint8_t>(byte));
    return true;
  }
  if (next >= 0) GiveBack(static_cast<uint8_t>(next));  // the next key, typed quickly
  return false;
}

// The character that `first` begins: the bytes that follow it at once while
// they can continue a valid sequence; bytes that turn out not to belong to it
// are given back.
Character ReadCharacter(uint8_t first) {
  Character read = {{static_cast<char>(first)}, 1};
  const size_t expected = ExpectedLength(first);
  int after = -1;  // the byte that ended the sequence early, if any
  while (read.length < expected) {
    const int byte = NextByte(true);
    if (byte < 0) break;
    if ((byte & 0xC0) != 0x80) {  // not a continuation byte
      after = byte;
      break;
    }
    read.bytes[read.length++] = static_cast<char>(byte);
  }
  const size_t length = CharacterLength(read.bytes, read.length);
  for (size_t i = length; i < read.length; ++i) GiveBack(static_cast<uint8_t>(read.bytes[i]));
  if (after >= 0) GiveBack(static_cast<uint8_t>(after));
  read.length = static_cast<uint8_t>(length);
  return read;
}

// Drops the last character of the line, `characterLength` bytes, and erases it on the screen.
void EraseLastCharacter(const char* line, size_t& length, uint8_t characterLength) {
  length -= characterLength;
  Character erased = {{}, characterLength};
  std::memcpy(erased.bytes, line + length, characterLength);
  EchoErase(erased);
}

// Appends one character unless that would pass the line's limit: the
// characters after it are still taken while they fit.
bool Append(char* line, size_t& length, const char* bytes, size_t size) {
  if (length + size > kLineInputLimit) return false;
  std::memcpy(line + length, bytes, size);
  length += size;
  return true;
}

}  // namespace

LineKey EditingKeyOf(uint8_t byte) {
  switch (byte) {
    case '\r':
    case '\n':
      return LineKey::Enter;
    case kBackspace:
    case kDelete:
      return LineKey::EraseLast;
    case kEscape:
      return LineKey::EraseAll;
    case kInterruptByte:
      return LineKey::Interrupt;
    default:
      return byte < 0x20 ? LineKey::Ignored : LineKey::Character;
  }
}

LineKey StreamKeyOf(uint8_t byte) {
  if (byte == '\n') return LineKey::Enter;
  return byte < 0x20 || byte == kDelete ? LineKey::Ignored : LineKey::Character;
}

size_t EditLine(char* line) {
  uint8_t characterLengths[kLineInputLimit];  // of each character kept, in order
  size_t characters = 0;
  size_t length = 0;
  editedLine = line;
  for (;;) {
    editedLength = length;
    const int byte = NextByte(false);
    switch (byte < 0 ? LineKey::Enter : LineKeyOf(static_cast<uint8_t>(byte))) {
      case LineKey::Character: {
        const Character typed = ReadCharacter(static_cast<uint8_t>(byte));
        if (!Append(line, length, typed.bytes, typed.length)) break;
        characterLengths[characters++] = typed.length;
        EchoCharacter(typed);
        break;
      }
      case LineKey::EraseLast:
        if (characters > 0) EraseLastCharacter(line, length, characterLengths[--characters]);
        break;
      case LineKey::EraseAll:
        if (SkipEscapeSequence()) break;
        while (characters > 0) EraseLastCharacter(line, length, characterLengths[--characters]);
        break;
      case LineKey::Enter:
        EchoLineEnd();
        return length;
      case LineKey::Interrupt:
        InterruptTyped();
      case LineKey::Ignored:
        break;
    }
  }
}

size_t TakeGivenLine(const char* text, size_t length, char* line) {
  size_t kept = 0;
  for (size_t i = 0; i < length;) {
    const size_t size = CharacterLength(text + i, length - i);
    if (size > 1 || StreamKeyOf(static_cast<uint8_t>(text[i])) == LineKey::Character) {
      Append(line, kept, text + i, size);
    }
    i += size;
  }
  return kept;
}

void DiscardGivenBackBytes() { givenBackCount = 0; }

const char* TypedSoFar(size_t& length) {
  length = editedLength;
  return editedLine;
}
