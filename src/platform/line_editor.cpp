// Line editing: characters are echoed and kept up to the limit (further ones
// are dropped without echo), Backspace erases the last, Esc the whole entry,
// other control keys do nothing, Enter ends the line.
#include "platform/line_editor.h"

#include "platform/console.h"

namespace {
constexpr uint8_t kInterruptByte = 0x03;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kDelete = 0x7F;
}  // namespace

LineKey ClassifyKey(uint8_t byte) {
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

size_t EditLine(char* line) {
  size_t length = 0;
  for (;;) {
    Key key = DeviceNextKey();
    switch (key.kind) {
      case LineKey::Character:
        if (length < kLineInputLimit) {
          line[length++] = static_cast<char>(key.byte);
          DeviceEchoCharacter(key.byte);
        }
        break;
      case LineKey::EraseLast:
        if (length > 0) {
          --length;
          DeviceEchoErase();
        }
        break;
      case LineKey::EraseAll:
        for (; length > 0; --length) DeviceEchoErase();
        break;
      case LineKey::Enter:
        DeviceEchoLineEnd();
        return length;
      case LineKey::Interrupt:
        DeviceInterrupt();
      case LineKey::Ignored:
        break;
    }
  }
}
