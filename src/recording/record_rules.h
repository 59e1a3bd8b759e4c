// The rules of channel records that the record routine and the buffered fast
// path share: running status, the data bytes of a status, the lead-in.
#pragma once

#include <cstdint>

#include "state/conversion_state.h"

// Ticks of the MIDI file (96 a quarter note) per recorded clock (24 a quarter note).
constexpr int kTicksPerClock = 4;

// Before the first note a timing record counts 4 clocks, whatever its count.
constexpr int kLeadInClocks = 4;

// The running status: the latest channel status byte of any channel, or 0.
inline uint8_t RunningStatus() {
  return state.lastChannel == kNoChannel ? 0 : state.channelStatus[state.lastChannel];
}

// Records `status` as the latest status of its channel, which makes it the
// running status.
inline void MakeRunningStatus(uint8_t status) {
  state.lastChannel = status % 16;
  state.channelStatus[state.lastChannel] = status;
}

// Data bytes a channel status takes: 1 for Cx and Dx, otherwise 2.
inline int DataBytesOf(uint8_t status) { return (status & 0xE0) == 0xC0 ? 1 : 2; }
