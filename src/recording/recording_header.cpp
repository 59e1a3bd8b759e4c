// Recording header reader. Owns tempo, tempoText and titleText.
#include "recording/recording_header.h"

#include <cstdio>

#include "platform/byte_file.h"
#include "platform/console.h"
#include "state/conversion_state.h"
#include "state/run_control.h"

namespace {

constexpr uint8_t kEndOfLine = 0x9B;  // the recorder's line end
constexpr int kTempoTextBytes = 4;
constexpr int kTitleBytes = 43;
constexpr int kLowestByteTempo = 20;

uint8_t ReadHeaderByte() { return ReadByte(state.inputFile, FailStep::ReadHeader); }

// The digit's value, or -1 when the character is no digit in this base. A character outside all
// three ranges takes the value `base`, so one comparison rejects it along with letters too large
// for the base: 'A' is 10, refused in base 10 and taken in base 16.
int DigitValue(char c, int base) {
  int value = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                     : base;
  return value < base ? value : -1;
}

}  // namespace

int32_t TempoTextValue(const char* text, size_t length) {
  size_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < length && text[i] == '$') {
    base = 16;
    ++i;
  }
  // Nothing follows the spaces, sign or "$", so a lone "-" gives 0.
  if (i == length) return 0;
  // The negative range reaches one further, so "-2147483648" is accepted while "2147483648" gives
  // 0.
  const int64_t limit = negative ? INT64_C(2147483648) : INT64_C(2147483647);
  int64_t magnitude = 0;
  for (; i < length; ++i) {
    int digit = DigitValue(text[i], base);
    if (digit < 0) return 0;
    magnitude = magnitude * base + digit;
    // Tested after each digit, so the 64-bit magnitude cannot overflow however long the text is.
    if (magnitude > limit) return 0;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

void ReadRecordingHeader() {
  state.tempo = ReadHeaderByte();
  // Reads four bytes even after a line end, to keep the title at offset 5. The bytes "95", 9B and
  // one more digit give length 2 and the value 95.
  for (int i = 1; i <= kTempoTextBytes; ++i) {
    uint8_t byte = ReadHeaderByte();
    if (byte == kEndOfLine) {
      byte = '\r';
      state.tempoText.length = static_cast<uint8_t>(i - 1);  // the last line end decides
    }
    state.tempoText.chars[i - 1] = static_cast<char>(byte);
  }
  // A Standard MIDI File given a recording's name converts all the same, into noise.
  if (state.tempo == 'M' && state.tempoText.chars[0] == 'T' && state.tempoText.chars[1] == 'h' &&
      state.tempoText.chars[2] == 'd') {
    WarnAbout(state.inputName.c_str(),
              "it starts with \"MThd\": it looks like a Standard MIDI File, not a recording; converting it as a recording");
  }
  if (state.tempo < kLowestByteTempo) {
    state.tempo = TempoTextValue(state.tempoText.chars, state.tempoText.length);
  }

  char line[32];
  std::snprintf(line, sizeof line, "Tempo=%d", static_cast<int>(state.tempo));
  ConsoleWriteText(line);
  ConsoleWriteLineEnd();

  for (int i = 1; i <= kTitleBytes; ++i) state.titleText.chars[i - 1] = static_cast<char>(ReadHeaderByte());
  // Walks backwards so that the earliest line end is stored last: with 9B as the 6th and 10th
  // bytes, length becomes 9, then 5. The cast matters where char is signed, as 9B would otherwise
  // compare as negative.
  for (int i = kTitleBytes; i >= 1; --i) {
    if (static_cast<uint8_t>(state.titleText.chars[i - 1]) == kEndOfLine) {
      state.titleText.length = static_cast<uint8_t>(i - 1);  // the first line end decides
    }
  }
}
