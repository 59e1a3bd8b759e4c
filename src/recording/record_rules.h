// The rules of timing records and channel records, stated once for the record
// routine and the buffered fast path: the lead-in, the note flag, running
// status, the data bytes of a status, and the bytes of the event written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "midifile/midi_writer.h"
#include "state/conversion_state.h"

// Ticks of the MIDI file (96 a quarter note) per recorded clock (24 a quarter note).
constexpr int kTicksPerClock = 4;

// Before the first note a timing record counts 4 clocks, whatever its count.
constexpr int kLeadInClocks = 4;

// The delay a timing record of `count` clocks adds, in ticks.
constexpr int64_t TimingRecordTicks(uint32_t count, bool noteSeen) {
  return kTicksPerClock * (noteSeen ? count : kLeadInClocks);
}

// Note-off and note-on (8x, 9x) are notes: the first one ends the lead-in.
// Key pressure (Ax) and the other channel messages are not.
inline bool IsNoteStatus(uint8_t status) { return status >= 0x80 && status <= 0x9F; }

// The running status: the latest channel status byte of any channel, or 0.
inline uint8_t RunningStatus() {
  return state.lastChannel == kNoChannel ? 0 : state.channelStatus[state.lastChannel];
}

// Records `status` as the latest status of its channel.
inline void StoreChannelStatus(uint8_t status) { state.channelStatus[status % 16] = status; }

// Records `status` as the latest status of its channel and makes it the
// running status. The fast path holds the running status in a local while it
// runs, storing each channel's status, and makes it the running status once.
inline void MakeRunningStatus(uint8_t status) {
  StoreChannelStatus(status);
  state.lastChannel = status % 16;
}

// Data bytes a channel status takes: 1 for Cx and Dx, otherwise 2.
constexpr int DataBytesOf(uint8_t status) { return (status & 0xE0) == 0xC0 ? 1 : 2; }

// The longest channel event: a four-byte delta time, the status, two data bytes.
constexpr size_t kLongestEvent = 7;

// Stores four bytes at once where the compiler can (the first byte is the
// word's low 8 bits), whatever the processor's byte order.
inline void StoreFourBytes(uint8_t* out, uint32_t word) {
  out[0] = static_cast<uint8_t>(word);
  out[1] = static_cast<uint8_t>(word >> 8);
  out[2] = static_cast<uint8_t>(word >> 16);
  out[3] = static_cast<uint8_t>(word >> 24);
}

// The two bytes at `in`, the first in the low 8 bits, read at once where the
// compiler can, whatever the processor's byte order.
inline uint32_t LoadTwoBytes(const uint8_t* in) { return uint32_t{in[0]} | uint32_t{in[1]} << 8; }

// A status as it stands in the word StoreEventEnd stores.
inline uint32_t StatusInEventWord(uint8_t status) { return uint32_t{status} << 8; }

// The end of a channel event in one store: the last byte of its delta time,
// its status (from StatusInEventWord) and the two bytes at the data's place.
// Under Cx and Dx the fourth byte is not part of the event: the next event
// overwrites it, and the room for an event counts it (kLongestEvent).
inline void StoreEventEnd(uint8_t* out, uint32_t lastDeltaByte, uint32_t statusBits, uint32_t dataPair) {
  StoreFourBytes(out, lastDeltaByte | statusBits | dataPair << 16);
}

// The bytes of an event's delta time, status and data bytes.
constexpr size_t EventSize(size_t deltaBytes, uint8_t status) {
  return deltaBytes + 1 + static_cast<size_t>(DataBytesOf(status));
}

// Encodes a channel event, which is always written with its status: the
// delta time of `ticks`, `status`, and its data bytes from `data` (two bytes
// readable there). Needs kLongestEvent bytes of room; returns the event's size.
inline size_t EncodeChannelEvent(int64_t ticks, uint8_t status, const uint8_t* data, uint8_t* out) {
  const size_t deltaBytes = static_cast<size_t>(EncodeDeltaTime(ticks, out));
  StoreEventEnd(out + deltaBytes - 1, out[deltaBytes - 1], StatusInEventWord(status), LoadTwoBytes(data));
  return EventSize(deltaBytes, status);
}
