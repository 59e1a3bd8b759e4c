// The MIDI file writer: variable-length quantities, tempo rounding, the
// exact file a minimal recording gives, and the tempo stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "memory_console.h"
#include "midifile/midi_writer.h"
#include "recordings.h"
#include "state/conversion_state.h"
#include "test_process.h"

namespace {

// The high bit of a byte says that another one follows, and the other seven bits carry the value,
// highest group first: 8191 is 63 * 128 + 127, so BF 7F. The table has both sides of the steps to
// two, three and four bytes and ends at the largest 28-bit value.
TEST(EncodeVariableLength, UsesAsFewBytesAsTheValueNeeds) {
  const struct {
    uint32_t value;
    const char* bytes;
  } cases[] = {{0, "00"},           {127, "7F"},          {128, "81 00"},
               {8191, "BF 7F"},     {16383, "FF 7F"},     {16384, "81 80 00"},
               {2097151, "FF FF 7F"}, {2097152, "81 80 80 00"}, {268435455, "FF FF FF 7F"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Four groups of seven bits hold the largest value in the table; the returned count tells how
    // many of these bytes were filled.
    uint8_t out[4];
    int count = EncodeVariableLength(c.value, out);
    EXPECT_EQ(HexText(Bytes(out, out + count)), c.bytes);
  }
}

// The result is 60000000 / tempo as the nearest whole number. Tempo 512 is the exact half,
// 117187.5 going up to 117188; tempo 7 gives 8571428.57, so 8571429, and 255 gives 235294.12,
// which goes down.
TEST(MicrosPerQuarter, RoundsHalvesAwayFromZero) {
  const int32_t cases[][2] = {{120, 500000}, {7, 8571429}, {512, 117188}, {255, 235294},
                              {20, 3000000}, {999, 60060}, {4, 15000000}, {1, 60000000}};
  for (const auto& c : cases) EXPECT_EQ(MicrosPerQuarter(c[0]), c[1]) << "tempo " << c[0];
}

// The length 1C counts the events after the track header: 5 + 4 + 8 + 7 + 4 = 28 bytes. The file
// header adds 14 bytes and the track header 8.
TEST(MidiFile, MinimalRecordingGivesExactlyFiftyBytes) {
  ScratchFolder folder;
  Bytes midi;
  EXPECT_EQ(ConvertRecording(folder, UsualHeader(), midi), 0);
  EXPECT_EQ(HexText(midi), HexText(Hex(
                               "4D 54 68 64"  // MThd
                               "00 00 00 06"  // header length
                               "00 00"        // format 0
                               "00 01"        // one track
                               "00 60"        // 96 ticks per quarter note
                               "4D 54 72 6B"  // MTrk
                               "00 00 00 1C"  // track length 28
                               "00 FF 03 01 54"  // track name "T"
                               "00 FF 02 00"     // empty copyright
                               "00 FF 58 04 04 02 18 08"  // 4/4
                               "00 FF 51 03 07 A1 20"     // 120 beats per minute
                               "00 FF 2F 00")));          // End of Track
}

TEST(MidiFile, EncodesTheTempoInThreeBytes) {
  const struct {
    Bytes header;
    const char* tempoBytes;
  } cases[] = {{Header(255, "", "\x9B"), "03 97 1E"}, {Header(20, "", "\x9B"), "2D C6 C0"},
               {Header(0, "999\x9B", "\x9B"), "00 EA 9C"}, {Header(0, "4\x9B", "\x9B"), "E4 E1 C0"},
               {Header(0, "7\x9B", "\x9B"), "82 CA 25"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tempoBytes);
    ScratchFolder folder;
    Bytes midi;
    EXPECT_EQ(ConvertRecording(folder, c.header, midi), 0);
    // The titles here are empty, so the file is one byte shorter than the minimal one. The tempo
    // event's delta time is then byte 38 (22 + 4 + 4 + 8) and its FF byte 39; a longer title would
    // move both.
    ASSERT_EQ(midi.size(), 49u);
    EXPECT_EQ(HexText(Bytes(midi.begin() + 39, midi.begin() + 45)),
              std::string("FF 51 03 ") + c.tempoBytes);
  }
}

// Three bytes hold at most 16777215 microseconds: tempo 4 (15000000) still fits and tempo 3
// (20000000) does not. Zero and negative tempos stop the run in the same way.
TEST(MidiFile, StopsAtATempoThatCannotBeEncoded) {
  const struct {
    Bytes header;
    const char* tempoLine;
  } cases[] = {{Header(0, "3\x9B", "T\x9B"), "Tempo=3"},
               {Header(19, "1\x9B", "T\x9B"), "Tempo=1"},
               {Header(0, "", "T\x9B"), "Tempo=0"},
               {Header(0, "-5\x9B", "T\x9B"), "Tempo=-5"},
               {Header(0, "$0\x9B", "T\x9B"), "Tempo=0"}};
  const Bytes opening = UsualOpening();
  const Bytes upToSetTempo(opening.begin(), opening.end() - 3);  // ends with FF 51 03
  for (const auto& c : cases) {
    for (bool trace : {false, true}) {
      SCOPED_TRACE(std::string(c.tempoLine) + (trace ? " with trace" : ""));
      ScratchFolder folder;
      Bytes midi;
      std::vector<std::string> extra;
      if (trace) extra.push_back("/t");
      // The note after the header must not reach the file: the expected output ends inside the
      // tempo event.
      EXPECT_EQ(ConvertRecording(folder, c.header + Hex("90 3C 40"), midi, extra), 1);
      EXPECT_EQ(HexText(midi), HexText(upToSetTempo));
      const std::string message = "Very slow TEMPO !";
      // With trace the message starts in column 1, and the tempo line is four rows higher, a row
      // for each opening delta time.
      EXPECT_EQ(MemoryScreenRow(24), trace ? message : std::string(39, ' ') + message);
      EXPECT_EQ(MemoryScreenRow(trace ? 19 : 23), c.tempoLine);
    }
  }
}

TEST(MidiFile, RefusesATrackLongerThanItsLengthFieldCanHold) {
  ScratchFolder folder;
  MemoryConsoleReset(1, 25);
  int status = RunCaught([] {
    ResetConversionState();
    CreateByteFile(state.outputFile, "BIG.MID", FailStep::CreateOutput);
    WriteFileStart();
    // A track 6 bytes short of the limit, made by a seek: the file is sparse.
    SeekByteFile(state.outputFile, 22 + kLongestTrack - 6, FailStep::SeekOutput);
    const uint8_t noteOn[] = {0x90, 0x3C, 0x40};
    for (int i = 0; i < 2; ++i) {
      // A note takes four bytes here, a delta time of 00 and the three of noteOn. Six bytes are
      // left, so the first note fits whole and the second gets in with two bytes, 00 90.
      WriteDeltaTime(state.pendingTicks);
      WriteTrackBytes(noteOn, sizeof noteOn);
    }
    FinishTrack();
  });
  EXPECT_EQ(status, 101);
  EXPECT_EQ(StandardOutput(), "Runtime error 101 at 0003:0010.\n");
  // The limit counts from the start of the file: 22 bytes of headers plus the 4294967295 that a
  // 32-bit length can hold.
  EXPECT_EQ(StandardError(), "tapemill: cannot write BIG.MID past 4294967317 bytes: its track would be longer "
                             "than a 32-bit length field can describe\n");
  EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size("BIG.MID")), 22 + kLongestTrack);  // all that fits
  std::ifstream big("BIG.MID", std::ios::binary);
  big.seekg(-8, std::ios::end);
  char tail[8];
  big.read(tail, sizeof tail);
  // The first two zeros belong to the gap left by the seek; the whole note and the start of the
  // next one follow.
  EXPECT_EQ(HexText(Bytes(tail, tail + 8)), "00 00 00 90 3C 40 00 90");
  big.seekg(18);
  big.read(tail, 4);
  EXPECT_EQ(HexText(Bytes(tail, tail + 4)), "00 00 00 00");  // not patched
}

}  // namespace
