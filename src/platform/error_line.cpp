// Lines on standard error (see error_line.h).
#include "platform/error_line.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/utf8.h"
#include "platform/host_files.h"

namespace {

// Keeps length at most 8191. What does not fit is dropped silently, yet a later, shorter addition
// may still go in.
void AddBytes(ErrorLine& line, const char* bytes, size_t count) {
  // One byte stays free for the line end.
  const size_t room = kErrorLineLimit - 1 - line.length;
  if (count > room) {
    // Cut before the first character that does not fit whole.
    size_t whole = 0;
    // With room 4 and character sizes 1, 1, 1, 2, whole stops at 3, since 3 + 2 exceeds 4.
    for (size_t size; whole < room && whole + (size = CharacterLength(bytes + whole, count - whole)) <= room;) {
      whole += size;
    }
    count = whole;
  }
  std::memcpy(line.text + line.length, bytes, count);
  line.length += count;
}

}  // namespace

void StartErrorLine(ErrorLine& line) {
  line.length = 0;
  AddText(line, "tapemill: ");
}

void AddText(ErrorLine& line, const char* text) { AddBytes(line, text, std::strlen(text)); }

void AddName(ErrorLine& line, const char* name) {
  const std::string shown = ShownText(name, std::strlen(name));
  AddBytes(line, shown.data(), shown.size());
}

void AddNumber(ErrorLine& line, int64_t number) {
  // The longest int64_t takes 20 characters with its sign, plus the terminator.
  char digits[24];
  std::snprintf(digits, sizeof digits, "%" PRId64, number);
  AddText(line, digits);
}

void AddHostErrorText(ErrorLine& line, int hostError) {
  char text[512];
  // The returned count bounds the copy, so no terminator is needed.
  AddBytes(line, text, HostErrorText(hostError, text, sizeof text));
}

void SendErrorLine(ErrorLine& line) {
  // Takes the byte AddBytes keeps free, index 8191 at most.
  line.text[line.length] = '\n';
  WriteStandardError(line.text, line.length + 1);
}
