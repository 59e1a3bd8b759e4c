// Event translation. Owns noteSeen, lastChannel,
// channelStatus, dataCount, status, data1 and data2 (system_exclusive.cpp
// owns sysexBuffer).
//
// A record starts with one byte:
//   00-7F  data byte under running status (the latest channel status of any
//          channel): one more data byte for 8x 9x Ax Bx Ex, none for Cx Dx,
//          dropped when there is no status yet
//   8x-Ex  channel message with its data bytes, written with its status
//   F0     system exclusive, every byte up to the first F7
//   F2     song position, two bytes, dropped
//   F3     song select, one byte, dropped
//   F8 n   timing record: n clocks pass; n = 0 ends the stream
//   other  dropped, alone
// Data bytes are taken as they come, also when their top bit is set.
//
// TranslateRecord takes any record through the byte files, one byte at a time,
// and shows it in trace mode. While trace is off, TranslateBufferedRecords
// (buffered_records.cpp) takes the timing records and channel events in the
// middle of the buffers and leaves every other record to TranslateRecord.
#include "recording/event_translation.h"

#include "midifile/midi_writer.h"
#include "platform/byte_file.h"
#include "platform/console.h"
#include "recording/buffered_records.h"
#include "recording/record_rules.h"
#include "recording/system_exclusive.h"
#include "state/run_control.h"

namespace {

uint8_t ReadShownByte() {
  uint8_t byte = ReadByte(state.inputFile, FailStep::ReadEvent);
  WriteHexByte(byte);
  return byte;
}

// A channel status byte: it becomes the running status; its data bytes follow.
void ReadChannelData(int count) {
  MakeRunningStatus(state.status);
  state.data1 = ReadShownByte();
  if (count == 2) state.data2 = ReadShownByte();
  state.dataCount = static_cast<uint8_t>(count);
}

// Forms the record's channel event: notes a note, reads the data bytes of a
// channel status byte, or takes the running status for a data byte (dropped
// when there is none yet). Sets dataCount; 0 means no event.
void FormChannelEvent() {
  uint8_t status = state.status;
  if (IsNoteStatus(status)) state.noteSeen = true;
  if (status >= 0x80 && status <= 0xEF) {
    ReadChannelData(DataBytesOf(status));
  } else if (status < 0x80) {
    state.data1 = status;
    state.status = RunningStatus();
    if (state.status == 0) return;  // no status yet: the data byte is dropped
    int dataBytes = DataBytesOf(state.status);
    if (dataBytes == 2) state.data2 = ReadShownByte();
    state.dataCount = static_cast<uint8_t>(dataBytes);
  }
}

// The record's channel event: the delta time shown as WriteDeltaTime shows
// it, then the status and data bytes, each shown as it is written.
void WriteChannelEvent() {
  if (state.dataCount == 0) return;
  const uint8_t data[] = {state.data1, state.data2};
  uint8_t event[kLongestEvent];
  const size_t size = EncodeChannelEvent(state.pendingTicks, state.status, data, event);
  const size_t deltaBytes = size - 1 - state.dataCount;
  WriteEncodedDeltaTime(event, deltaBytes);
  state.pendingTicks = 0;
  ConsoleMoveCursor(kEventColumn, kScreenRows);
  for (size_t i = deltaBytes; i < size; ++i) {
    WriteTrackByte(event[i]);
    WriteHexByte(event[i]);
  }
}

// Translates the record at the input's position; false when it ends the
// stream (F8 00).
bool TranslateRecord() {
  state.status = ReadShownByte();
  state.dataCount = 0;
  switch (state.status) {
    case 0xF8: {
      const uint8_t clocks = ReadShownByte();
      if (clocks == 0) return false;
      state.pendingTicks += TimingRecordTicks(clocks, state.noteSeen);
      break;
    }
    case 0xF2:
      state.data1 = ReadShownByte();
      state.data2 = ReadShownByte();
      break;
    case 0xF3:
      state.data1 = ReadShownByte();
      break;
    case 0xF0:
      TranslateSystemExclusive();
      break;
    default:
      break;
  }
  FormChannelEvent();
  WriteChannelEvent();
  return true;
}

void WaitForEnter() {
  char discarded[kLineInputLimit];
  ConsoleReadLine(discarded);
}

}  // namespace

void TranslateEvents() {
  state.pendingTicks = 0;
  state.noteSeen = false;
  for (;;) {
    if (!TraceOn()) TranslateBufferedRecords();
    if (AtEndOfFile(state.inputFile)) return;
    if (!TranslateRecord()) return;
    if (TraceOn()) WaitForEnter();
  }
}
