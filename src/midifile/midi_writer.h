// The MIDI file writer: header chunk, the one track chunk with its length
// field, delta times, the opening meta events, system-exclusive events in
// their divided form, and the End of Track. Every byte of the track goes
// through the routines below; the track's length follows from where the
// output stands when it is finished.
#pragma once

#include <cstdint>

#include "platform/byte_file.h"
#include "platform/console.h"
#include "state/conversion_state.h"
#include "state/run_control.h"

// Delta times and channel events show from column 40 of the bottom row.
constexpr int kEventColumn = 40;

// The largest value a variable-length quantity of four bytes holds: the
// longest delta time, and the longest part of a divided message.
constexpr int64_t kLargestQuantity = 0x0FFFFFFF;

// The longest track its 32-bit length field can describe.
constexpr int64_t kLongestTrack = 0xFFFFFFFF;

// Writes bytes of the track.
inline void WriteTrackByte(uint8_t byte) { WriteByte(state.outputFile, byte); }
void WriteTrackBytes(const uint8_t* bytes, size_t count);

// The free room of the track's buffer, for code that encodes many events at a
// time, and the bytes written there. TrackRoom never gives an empty window.
inline WriteWindow TrackRoom() {
  if (FreeRoom(state.outputFile).size == 0) FlushBuffer(state.outputFile);
  return FreeRoom(state.outputFile);
}
inline void CommitTrackBytes(size_t count) { CommitBytes(state.outputFile, count); }

// Encodes `value` (at most kLargestQuantity) as a variable-length quantity:
// seven bits a byte, most significant first, the top bit set on all but the
// last. Returns the number of bytes (1 to 4).
inline int EncodeVariableLength(uint32_t value, uint8_t* out) {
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

// Encodes a delay as a delta time, a longer one than the format holds as
// kLargestQuantity. Returns the number of bytes (1 to 4).
inline int EncodeDeltaTime(int64_t ticks, uint8_t* out) {
  if (ticks < 0x80) {  // nearly every delta: one byte, tested before the cap
    out[0] = static_cast<uint8_t>(ticks);
    return 1;
  }
  return EncodeVariableLength(static_cast<uint32_t>(ticks > kLargestQuantity ? kLargestQuantity : ticks), out);
}

// Writes a delta time's `count` encoded bytes. Moves the console cursor to
// column 40 of row 25 and, in trace mode, shows the bytes there and a line end.
inline void WriteEncodedDeltaTime(const uint8_t* bytes, size_t count) {
  ConsoleMoveCursor(kEventColumn, kScreenRows);
  for (size_t i = 0; i < count; ++i) {
    WriteTrackByte(bytes[i]);
    WriteHexByte(bytes[i]);
  }
  if (TraceOn()) ConsoleWriteLineEnd();
}

// Writes `ticks` as a delta time (a longer delay as kLargestQuantity), shown
// as WriteEncodedDeltaTime shows it, and clears `ticks`.
inline void WriteDeltaTime(int64_t& ticks) {
  uint8_t bytes[4];
  WriteEncodedDeltaTime(bytes, static_cast<size_t>(EncodeDeltaTime(ticks, bytes)));
  ticks = 0;
}

// A system-exclusive event, after its delta time and F0: the length and the
// bytes of a message of `length` bytes after F0 (F7 included), in parts of
// at most kLargestQuantity, each part after the first as an F7 continuation
// event at delta time 0. Writes the head of the part that starts `done`
// bytes into the message and returns its size; the caller writes its bytes.
uint64_t WriteSystemExclusivePartHead(uint64_t done, uint64_t length);

// Offsets 0 to 21: the header chunk and the track chunk's start. From here
// on a write that would make the track longer than kLongestTrack stops the
// run as a full disk does (101), after the bytes that fit.
void WriteFileStart();

// Title, copyright, time signature and tempo. A tempo that cannot be
// encoded stops the run with "Very slow TEMPO !".
void WriteOpeningEvents();

// End of Track, the track length patched at offset 18, the file closed.
void FinishTrack();

// Rounds 60,000,000 / tempo to the nearest integer, halves away from zero.
int32_t MicrosPerQuarter(int32_t tempo);
