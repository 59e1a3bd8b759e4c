// The MIDI file writer: header chunk, the one track chunk with its length
// field, delta times, the opening meta events and the End of Track.
#pragma once

#include <cstdint>

#include "platform/byte_file.h"
#include "platform/console.h"
#include "run/conversion_state.h"
#include "run/run_conversion.h"

// Delta times and channel events show from column 40 of the bottom row.
constexpr int kEventColumn = 40;

// The largest delta time a variable-length quantity of four bytes holds.
constexpr int64_t kLongestDelta = 0x0FFFFFFF;

inline void WriteOutputByte(uint8_t byte) { WriteByte(state.outputFile, byte); }

// Encodes `value` (at most kLongestDelta) as a variable-length quantity:
// seven bits a byte, most significant first, the top bit set on all but the
// last. Returns the number of bytes (1 to 4).
inline int EncodeVariableLength(uint32_t value, uint8_t out[4]) {
  if (value < 0x80) {
    out[0] = static_cast<uint8_t>(value);
    return 1;
  }
  int count = 0;
  for (int shift = 21; shift > 0; shift -= 7) {
    if (count > 0 || value >> shift != 0) out[count++] = static_cast<uint8_t>(0x80 | (value >> shift & 0x7F));
  }
  out[count++] = static_cast<uint8_t>(value & 0x7F);
  return count;
}

// Where track bytes go. FileTrack writes each byte through the output file
// and shows it in trace mode; the event translation has a faster track of its
// own for runs without trace (same operations, positions kept in registers).
struct FileTrack {
  static constexpr bool kShows = true;
  void Write(uint8_t byte) { WriteOutputByte(byte); }
  void Count(int64_t bytes) { state.trackLength += bytes; }
  void MoveToEventColumn() { ConsoleMoveCursor(kEventColumn, kScreenRows); }
};

// Writes `ticks` as a delta time (a longer delay as kLongestDelta), counts it
// in trackLength and clears `ticks`. Moves the console cursor to column 40
// of row 25 and, in trace mode, shows the bytes there and a line end.
template <class Track>
inline void WriteDeltaTime(Track& track, int64_t& ticks) {
  track.MoveToEventColumn();
  uint32_t value = static_cast<uint32_t>(ticks > kLongestDelta ? kLongestDelta : ticks);
  int count = 0;
  auto put = [&](uint32_t byte) {
    track.Write(static_cast<uint8_t>(byte));
    if (Track::kShows) WriteHexByte(static_cast<uint8_t>(byte));
    ++count;
  };
  // Seven bits a byte from the first group that is not zero (as EncodeVariableLength).
  if (value >= 1u << 21) put(0x80 | (value >> 21 & 0x7F));
  if (value >= 1u << 14) put(0x80 | (value >> 14 & 0x7F));
  if (value >= 1u << 7) put(0x80 | (value >> 7 & 0x7F));
  put(value & 0x7F);
  track.Count(count);
  ticks = 0;
  if (Track::kShows && TraceOn()) ConsoleWriteLineEnd();
}

inline void WriteDeltaTime(int64_t& ticks) {
  FileTrack track;
  WriteDeltaTime(track, ticks);
}

// Offsets 0 to 21: the header chunk and the track chunk's start.
void WriteFileStart();

// Title, copyright, time signature and tempo. A tempo that cannot be
// encoded stops the run with "Very slow TEMPO !".
void WriteOpeningEvents();

// End of Track, the track length patched at offset 18, the file closed.
void FinishTrack();

// Rounds 60,000,000 / tempo to the nearest integer, halves away from zero.
int32_t MicrosPerQuarter(int32_t tempo);
