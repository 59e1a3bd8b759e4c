// The MIDI file writer: header chunk, the one track chunk with its length
// field, delta times, the opening meta events and the End of Track.
#pragma once

#include <cstdint>

#include "platform/byte_file.h"
#include "run/conversion_state.h"

// The largest delta time a variable-length quantity of four bytes holds.
constexpr int64_t kLongestDelta = 0x0FFFFFFF;

inline void WriteOutputByte(uint8_t byte) { WriteByte(state.outputFile, byte); }

// Encodes `value` (at most kLongestDelta) as a variable-length quantity:
// seven bits a byte, most significant first, the top bit set on all but the
// last. Returns the number of bytes (1 to 4).
int EncodeVariableLength(uint32_t value, uint8_t out[4]);

// Writes `ticks` as a delta time (a longer delay as kLongestDelta), counts it
// in trackLength and clears `ticks`. Moves the console cursor to column 40
// of row 25 and, in trace mode, shows the bytes there and a line end.
void WriteDeltaTime(int64_t& ticks);

// Offsets 0 to 21: the header chunk and the track chunk's start.
void WriteFileStart();

// Title, copyright, time signature and tempo. A tempo that cannot be
// encoded stops the run with "Very slow TEMPO !".
void WriteOpeningEvents();

// End of Track, the track length patched at offset 18, the file closed.
void FinishTrack();

// Rounds 60,000,000 / tempo to the nearest integer, halves away from zero.
int32_t MicrosPerQuarter(int32_t tempo);
