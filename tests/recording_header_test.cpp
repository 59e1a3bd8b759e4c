// The recording header: tempo byte or tempo text, and the title.
#include <gtest/gtest.h>

#include <climits>

#include "memory_console.h"
#include "recording/recording_header.h"
#include "recordings.h"
#include "state/conversion_state.h"

namespace {

// Spaces may lead, then a sign, then decimal digits or, after "$", hexadecimal ones: " -$10" is
// -16. A tab, a trailing space or a second sign makes the whole value 0. A number outside 32 bits
// gives 0 too and does not wrap.
TEST(TempoTextValue, ConvertsSignedDecimalAndHexadecimalText) {
  const struct {
    std::string text;
    int32_t value;
  } cases[] = {
      {"96", 96},          {"120", 120},       {"  42", 42},       {"+7", 7},
      {"-5", -5},          {"$1F", 31},        {"$ff", 255},       {" -$10", -16},
      {"007", 7},          {"", 0},            {"   ", 0},         {"+", 0},
      {"-", 0},            {"$", 0},           {"9\r", 0},         {"12 ", 0},
      {"\t12", 0},         {"1x", 0},          {"$G", 0},          {"1-2", 0},
      {"2147483647", INT32_MAX},  {"2147483648", 0}, {"-2147483648", INT32_MIN},
      {"-2147483649", 0},  {"$7FFFFFFF", INT32_MAX}, {"$80000000", 0},
      {"99999999999999999999", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(TempoTextValue(c.text.data(), c.text.size()), c.value);
  }
}

// A tempo byte of 20 or more is used as it is, and a lower one gives way to the text: with "60",
// byte 19 gives 60 and byte 20 gives 20. A text without a 9B gives 0, as "1234" shows.
TEST(ReadRecordingHeader, TakesTheTempoFromTheByteOrTheText) {
  const struct {
    uint8_t tempoByte;
    std::string tempoField;
    int32_t tempo;
  } cases[] = {
      {120, "60\x9B", 120},    {0, std::string("96\x9B\0", 4), 96},
      {0, "120\x9B", 120},     {0, "1234", 0},
      {5, "9\x9B\x9Bx", 0},    {0, "-5\x9B", -5},
      {19, "60\x9B", 60},      {20, "60\x9B", 20},
      {0, "\x9B" "12", 0},     {255, "", 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tempo);
    ScratchFolder folder;
    Bytes midi;
    // The status is left unchecked because tempos 0 and -5 stop the run.
    ConvertRecording(folder, Header(c.tempoByte, c.tempoField, "\x9B"), midi);
    EXPECT_EQ(state.tempo, c.tempo);
    // The line end in the search keeps a tempo from matching the start of a longer one, as 12
    // would in 120.
    EXPECT_EQ(MemoryScreen().find("Tempo=" + std::to_string(c.tempo) + "\n") != std::string::npos,
              true)
        << MemoryScreen();
  }
}

TEST(ReadRecordingHeader, TheLastLineEndSetsTheTempoTextAndIsReplaced) {
  ScratchFolder folder;
  Bytes midi;
  ConvertRecording(folder, Header(5, "9\x9B\x9Bx", "\x9B"), midi);
  // The last 9B is at index 2, so the length is 2; the 9B at index 1 stays in the text as a
  // carriage return.
  ASSERT_EQ(state.tempoText.length, 2);
  EXPECT_EQ(std::string(state.tempoText.chars, 2), "9\r");
}

// The title ends before the first 9B of its 43-byte field, so 42 characters is the longest. With
// no 9B the title is empty, not the whole field.
TEST(ReadRecordingHeader, TheFirstLineEndOfTheTitleDecides) {
  const std::string fortyTwo(42, 'x');
  const struct {
    std::string field;
    std::string title;
  } cases[] = {
      {"MY SONG\x9B" + std::string(35, '\xEE'), "MY SONG"},
      {"\x9B" "ABC", ""},
      {std::string(43, 'A'), ""},
      {"AB\x9B" "CD\x9B", "AB"},
      {fortyTwo + "\x9B", fortyTwo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ScratchFolder folder;
    Bytes midi;
    EXPECT_EQ(ConvertRecording(folder, Header(120, "", c.field), midi), 0);
    EXPECT_EQ(std::string(state.titleText.chars, state.titleText.length), c.title);
    // The title is the track's first event, at byte 22, right after the file header (14 bytes) and
    // the track header (8).
    Bytes expectedEvent = Hex("00 FF 03") + Bytes{static_cast<uint8_t>(c.title.size())} +
                          Bytes(c.title.begin(), c.title.end());
    EXPECT_EQ(Bytes(midi.begin() + 22, midi.begin() + 22 + static_cast<long>(expectedEvent.size())),
              expectedEvent);
  }
}

}  // namespace
