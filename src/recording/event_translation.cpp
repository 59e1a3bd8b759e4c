// Event translation. Owns ticksPerClock, noteSeen, lastChannel,
// channelStatus, sysexBuffer, dataCount, status, data1 and data2.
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
// TranslateRecord takes any record through the byte files and shows it in
// trace mode. While trace is off, TranslateBufferedRecords decodes the two
// records that make up nearly all of a recording, timing records and channel
// events, straight from the input buffer into the output buffer, and leaves
// every other record, and any at a buffer's edge, to TranslateRecord.
#include "recording/event_translation.h"

#include "midifile/midi_writer.h"
#include "platform/byte_file.h"
#include "platform/console.h"
#include "run/run_control.h"

namespace {

constexpr int kLeadInClocks = 4;  // before the first note a timing record counts 4 clocks
constexpr int kGeneralMidiPauseClocks = 4;
constexpr uint8_t kGeneralMidiOn[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};

uint8_t ReadShownByte() {
  uint8_t byte = ReadByte(state.inputFile, FailStep::ReadEvent);
  WriteHexByte(byte);
  return byte;
}

// The running status: the latest channel status byte of any channel, or 0.
uint8_t RunningStatus() {
  return state.lastChannel == kNoChannel ? 0 : state.channelStatus[state.lastChannel];
}

void NoteChannelStatus(uint8_t status) {
  state.lastChannel = status % 16;
  state.channelStatus[state.lastChannel] = status;
}

// Data bytes a channel status takes: 1 for Cx and Dx, otherwise 2.
int DataBytesOf(uint8_t status) { return (status & 0xE0) == 0xC0 ? 1 : 2; }

bool IsGeneralMidiOn(const std::vector<uint8_t>& message) {
  if (message.size() != sizeof kGeneralMidiOn) return false;
  for (size_t i = 0; i < sizeof kGeneralMidiOn; ++i) {
    if (message[i] != kGeneralMidiOn[i]) return false;
  }
  return true;
}

// F0 and every byte up to the first F7, written whole with its length as a
// variable-length quantity. The message bytes are not shown.
void TranslateSystemExclusive() {
  WriteDeltaTime(state.pendingTicks);
  WriteOutputByte(0xF0);
  state.trackLength += 1;

  std::vector<uint8_t>& message = state.sysexBuffer;
  message.clear();
  uint8_t byte;
  do {
    byte = ReadByte(state.inputFile, FailStep::ReadEvent);
    message.push_back(byte);
  } while (byte != 0xF7);
  if (TraceOn()) {
    ConsoleMoveCursor(kEventColumn, kScreenRows);
    ConsoleWriteText("SysEx");
  }

  uint8_t length[4];
  int lengthBytes = EncodeVariableLength(static_cast<uint32_t>(message.size()), length);
  for (int i = 0; i < lengthBytes; ++i) WriteOutputByte(length[i]);
  for (uint8_t messageByte : message) WriteOutputByte(messageByte);
  state.trackLength += lengthBytes + static_cast<int64_t>(message.size());

  // General MIDI System On: the next event follows at least 16 ticks later.
  if (IsGeneralMidiOn(message)) state.pendingTicks += state.ticksPerClock * kGeneralMidiPauseClocks;
  state.dataCount = 0;
  if (TraceOn()) ConsoleWriteLineEnd();
  state.status = byte;  // the closing F7
}

void ReadChannelData(int count) {
  NoteChannelStatus(state.status);
  state.data1 = ReadShownByte();
  if (count == 2) state.data2 = ReadShownByte();
  state.dataCount = static_cast<uint8_t>(count);
}

// Sets the record's channel event from its status, or from the running
// status when the record starts with a data byte.
void ApplyStatus() {
  uint8_t status = state.status;
  if (status >= 0x80 && status <= 0x9F) state.noteSeen = true;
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

// The record's channel event, always with its status byte.
void WriteChannelEvent() {
  if (state.dataCount == 0) return;
  WriteDeltaTime(state.pendingTicks);
  WriteOutputByte(state.status);
  WriteOutputByte(state.data1);
  state.trackLength += 2;
  ConsoleMoveCursor(kEventColumn, kScreenRows);
  WriteHexByte(state.status);
  WriteHexByte(state.data1);
  if (state.dataCount == 2) {
    WriteOutputByte(state.data2);
    WriteHexByte(state.data2);
    state.trackLength += 1;
  }
}

// Translates the record at the input's position; false when it ends the
// stream (F8 00).
bool TranslateRecord() {
  state.status = ReadShownByte();
  state.dataCount = 0;
  switch (state.status) {
    case 0xF8: {
      int clocks = ReadShownByte();
      if (clocks == 0) return false;
      if (!state.noteSeen) clocks = kLeadInClocks;
      state.pendingTicks += state.ticksPerClock * clocks;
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
  ApplyStatus();
  WriteChannelEvent();
  return true;
}

void WaitForEnter() {
  char discarded[kLineInputLimit];
  ConsoleReadLine(discarded);
}

constexpr size_t kLongestRecord = 3;  // of the records decoded from the buffer
constexpr size_t kLongestEvent = 7;   // a four-byte delta time and three bytes

// Timing records and channel events, decoded from the input buffer for as
// long as one lies wholly in it and its event fits the output buffer. The
// same rules as TranslateRecord, with the positions, the pending delay, the
// note flag and the running status held in locals; a status byte and running
// status are told apart without a branch, since real streams mix them
// unpredictably. Stops at the first other record. False when the stream ended.
bool TranslateBufferedRecords() {
  ByteFile& input = state.inputFile;
  ByteFile& output = state.outputFile;
  if (input.end < kLongestRecord) return true;
  const uint8_t* in = input.buffer + input.next;
  const uint8_t* const inLast = input.buffer + input.end - kLongestRecord;  // a record starting here fits
  uint8_t* out = output.buffer + output.end;
  uint8_t* const outStart = out;
  uint8_t* const outLast = output.buffer + kByteFileBufferSize - kLongestEvent;
  int64_t pending = state.pendingTicks;
  bool noteSeen = state.noteSeen;
  uint8_t running = RunningStatus();
  const int ticksPerClock = state.ticksPerClock;
  bool going = true;

  while (in <= inLast && out <= outLast) {
    const uint8_t first = in[0];
    if (first == 0xF8) {
      const int clocks = in[1];
      in += 2;
      if (clocks == 0) {
        going = false;
        break;
      }
      pending += ticksPerClock * (noteSeen ? clocks : kLeadInClocks);
      continue;
    }
    // A channel status byte, or a data byte with a running status to take.
    if (first >= 0xF0 || (first | running) < 0x80) break;
    const int hasStatus = first >> 7;
    const uint8_t status = hasStatus ? first : running;
    const int dataBytes = DataBytesOf(status);
    const uint8_t data1 = in[hasStatus];
    const uint8_t data2 = in[hasStatus + 1];  // used only when dataBytes is 2
    in += hasStatus + dataBytes;
    NoteChannelStatus(status);
    running = status;
    noteSeen |= status <= 0x9F;

    out += EncodeDeltaTime(pending, out);
    pending = 0;
    out[0] = status;
    out[1] = data1;
    out[2] = data2;
    out += 1 + dataBytes;
  }

  input.next = static_cast<size_t>(in - input.buffer);
  output.end = static_cast<size_t>(out - output.buffer);
  state.trackLength += out - outStart;
  state.pendingTicks = pending;
  state.noteSeen = noteSeen;
  if (out != outStart) ConsoleMoveCursor(kEventColumn, kScreenRows);  // where the last event showed
  return going;
}

}  // namespace

void TranslateEvents() {
  state.pendingTicks = 0;
  state.ticksPerClock = 4;
  state.noteSeen = false;
  for (;;) {
    if (!TraceOn() && !TranslateBufferedRecords()) return;
    if (AtEndOfFile(state.inputFile)) return;
    if (!TranslateRecord()) return;
    if (TraceOn()) WaitForEnter();
  }
}
