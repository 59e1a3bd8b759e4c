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
// One record is translated by one routine, over either of two kinds of
// record stream: FileRecords reads and writes each byte through the byte
// files and shows it in trace mode; BufferedRecords, used while trace is off,
// works straight on the files' buffers with both positions in registers, for
// runs of records that lie wholly in the input buffer and fit the output
// buffer. Records at a buffer's edge go the file way, so both give the same
// bytes.
#include "recording/event_translation.h"

#include "midifile/midi_writer.h"
#include "platform/byte_file.h"
#include "platform/console.h"
#include "run/run_conversion.h"

namespace {

constexpr uint8_t kNoChannel = 255;
constexpr int kLeadInClocks = 4;        // before the first note a timing record counts 4 clocks
constexpr int kGeneralMidiPauseClocks = 4;
constexpr uint8_t kGeneralMidiOn[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
constexpr size_t kLongestShortRecord = 3;  // every record but system exclusive
constexpr size_t kLongestShortEvent = 7;   // a four-byte delta time and three bytes

// The record's fields while it is translated.
struct Record {
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
  uint8_t dataCount;
};

void StoreRecord(const Record& record) {
  state.status = record.status;
  state.data1 = record.data1;
  state.data2 = record.data2;
  state.dataCount = record.dataCount;
}

// The running status: the latest channel status byte of any channel.
uint8_t StatusOfLastChannel() {
  return state.lastChannel == kNoChannel ? 0 : state.channelStatus[state.lastChannel];
}

struct FileRecords : FileTrack {
  uint8_t Read() { return ReadByte(state.inputFile, FailStep::ReadEvent); }
  int64_t& PendingTicks() { return state.pendingTicks; }
  bool& NoteSeen() { return state.noteSeen; }
  uint8_t RunningStatus() const { return StatusOfLastChannel(); }
  void SetRunningStatus(uint8_t) {}
  void Finish(const Record& record) { StoreRecord(record); }
  void Suspend() {}
  void Resume() {}
};

// The state's fields that change with every record are held here, in
// registers, and handed back by Suspend.
struct BufferedRecords {
  static constexpr bool kShows = false;
  const uint8_t* in;
  uint8_t* out;
  uint8_t* outStart;        // where the output stood at Resume: all between is track bytes
  size_t remaining;         // records that surely lie wholly in the input and fit the output
  int64_t pendingTicks;
  bool noteSeen;
  uint8_t runningStatus;    // channelStatus[lastChannel], or 0 before any
  Record last;

  uint8_t Read() { return *in++; }
  void Write(uint8_t byte) { *out++ = byte; }
  void Count(int64_t) {}
  void MoveToEventColumn() {}  // once, in Suspend: no text is shown in between
  int64_t& PendingTicks() { return pendingTicks; }
  bool& NoteSeen() { return noteSeen; }
  uint8_t RunningStatus() const { return runningStatus; }
  void SetRunningStatus(uint8_t status) { runningStatus = status; }
  void Finish(const Record& record) { last = record; }

  // Hands everything back to the state and the byte files, for the file way.
  void Suspend() {
    state.inputFile.next = static_cast<size_t>(in - state.inputFile.buffer);
    state.outputFile.end = static_cast<size_t>(out - state.outputFile.buffer);
    if (out != outStart) ConsoleMoveCursor(kEventColumn, kScreenRows);  // an event was written
    state.trackLength += out - outStart;
    state.pendingTicks = pendingTicks;
    state.noteSeen = noteSeen;
    StoreRecord(last);
  }
  void Resume() {
    ByteFile& input = state.inputFile;
    ByteFile& output = state.outputFile;
    in = input.buffer + input.next;
    out = output.buffer + output.end;
    outStart = out;
    size_t inputRecords = (input.end - input.next) / kLongestShortRecord;
    size_t outputEvents = (kByteFileBufferSize - output.end) / kLongestShortEvent;
    remaining = inputRecords < outputEvents ? inputRecords : outputEvents;
    pendingTicks = state.pendingTicks;
    noteSeen = state.noteSeen;
    runningStatus = StatusOfLastChannel();
    last = {state.status, state.data1, state.data2, state.dataCount};
  }
};

template <class Records>
uint8_t ReadShownByte(Records& records) {
  uint8_t byte = records.Read();
  if (Records::kShows) WriteHexByte(byte);
  return byte;
}

bool IsGeneralMidiOn(const std::vector<uint8_t>& message) {
  if (message.size() != sizeof kGeneralMidiOn) return false;
  for (size_t i = 0; i < sizeof kGeneralMidiOn; ++i) {
    if (message[i] != kGeneralMidiOn[i]) return false;
  }
  return true;
}

// F0 and every byte up to the first F7, written whole with its length as a
// variable-length quantity. The message bytes are not shown. Always the file
// way: a message may be longer than any buffer.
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
  state.status = byte;
}

// What a record's first byte makes of it.
enum class Shape : uint8_t {
  Data,             // 00-7F: data under running status
  TwoData,          // 80-BF, E0-EF: channel message with two data bytes
  OneData,          // C0-DF: channel message with one data byte
  Timing,           // F8 n
  SongPosition,     // F2 and two bytes, dropped
  SongSelect,       // F3 and one byte, dropped
  SystemExclusive,  // F0 up to the first F7
  Alone,            // any other system byte, dropped
};

constexpr Shape ShapeOf(int first) {
  return first < 0x80                     ? Shape::Data
         : first < 0xC0 || (first >= 0xE0 && first < 0xF0) ? Shape::TwoData
         : first < 0xE0                   ? Shape::OneData
         : first == 0xF8                  ? Shape::Timing
         : first == 0xF2                  ? Shape::SongPosition
         : first == 0xF3                  ? Shape::SongSelect
         : first == 0xF0                  ? Shape::SystemExclusive
                                          : Shape::Alone;
}

struct ShapeTable {
  Shape shapes[256];
  constexpr ShapeTable() : shapes() {
    for (int first = 0; first < 256; ++first) shapes[first] = ShapeOf(first);
  }
};
constexpr ShapeTable kShapes;

template <class Records>
void ReadChannelData(Records& records, Record& record, uint8_t count) {
  state.lastChannel = record.status % 16;
  state.channelStatus[state.lastChannel] = record.status;
  records.SetRunningStatus(record.status);
  record.data1 = ReadShownByte(records);
  if (count == 2) record.data2 = ReadShownByte(records);
  record.dataCount = count;
}

// A data byte at a record's start: the running status (the latest channel
// status of any channel) supplies the status; without one the byte is dropped.
template <class Records>
void ApplyRunningStatus(Records& records, Record& record) {
  record.data1 = record.status;
  record.status = records.RunningStatus();
  Shape shape = kShapes.shapes[record.status];
  if (shape == Shape::TwoData) {
    record.data2 = ReadShownByte(records);
    record.dataCount = 2;
  } else if (shape == Shape::OneData) {
    record.dataCount = 1;
  }  // otherwise there is no status yet
}

// The record's channel event, always with its status byte.
template <class Records>
void WriteChannelEvent(Records& records, const Record& record) {
  if (record.dataCount == 0) return;
  WriteDeltaTime(records, records.PendingTicks());
  records.Write(record.status);
  records.Write(record.data1);
  records.MoveToEventColumn();
  if (Records::kShows) {
    WriteHexByte(record.status);
    WriteHexByte(record.data1);
  }
  if (record.dataCount == 2) {
    records.Write(record.data2);
    if (Records::kShows) WriteHexByte(record.data2);
  }
  records.Count(1 + record.dataCount);
}

// Translates the record that starts at the stream's position. Returns false
// when it ends the stream (F8 00).
template <class Records>
bool TranslateRecord(Records& records) {
  Record record = {ReadShownByte(records), 0, 0, 0};
  // Tested from the most frequent shape down: conditional branches predict
  // these streams better than one jump through a table.
  Shape shape = kShapes.shapes[record.status];
  if (shape == Shape::Data) {
    ApplyRunningStatus(records, record);
  } else if (shape == Shape::TwoData) {
    if (record.status <= 0x9F) records.NoteSeen() = true;  // note off or note on
    ReadChannelData(records, record, 2);
  } else if (shape == Shape::Timing) {
    int clocks = ReadShownByte(records);
    if (clocks == 0) {
      records.Finish(record);
      return false;
    }
    if (!records.NoteSeen()) clocks = kLeadInClocks;
    records.PendingTicks() += state.ticksPerClock * clocks;
  } else if (shape == Shape::OneData) {
    ReadChannelData(records, record, 1);
  } else if (shape == Shape::SongPosition) {
    record.data1 = ReadShownByte(records);
    record.data2 = ReadShownByte(records);
  } else if (shape == Shape::SongSelect) {
    record.data1 = ReadShownByte(records);
  } else if (shape == Shape::SystemExclusive) {
    records.Suspend();
    TranslateSystemExclusive();  // leaves the closing F7 as the status
    records.Resume();
    record.status = state.status;
  }
  WriteChannelEvent(records, record);
  records.Finish(record);
  return true;
}

void WaitForEnter() {
  char discarded[kLineInputLimit];
  ConsoleReadLine(discarded);
}

// Translates the records that lie wholly in the input buffer; false when the
// stream ended among them.
bool TranslateBufferedRecords() {
  BufferedRecords records = {};
  records.Resume();
  bool going = true;
  while (going && records.remaining > 0) {
    --records.remaining;
    going = TranslateRecord(records);
  }
  records.Suspend();
  return going;
}

}  // namespace

void TranslateEvents() {
  state.pendingTicks = 0;
  state.ticksPerClock = 4;
  state.noteSeen = false;
  FileRecords records;
  for (;;) {
    // Without trace the records wholly in the buffer are taken at full speed;
    // the one at the buffer's edge then goes the file way.
    if (!TraceOn() && !TranslateBufferedRecords()) return;
    if (AtEndOfFile(state.inputFile)) return;
    if (!TranslateRecord(records)) return;
    if (TraceOn()) WaitForEnter();
  }
}
