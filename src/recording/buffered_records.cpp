// The fast path: the records that make up nearly all of a recording, decoded
// from the input buffer into the output buffer with the pending delay, the
// note flag and the running status held in locals. It branches on the
// record's first byte, which the processor predicts and runs ahead of.
// Everything else goes to TranslateRecord, the one full statement of the
// rules; the stream tables test both with the same expected bytes.
#include "recording/buffered_records.h"

#include "midifile/midi_writer.h"
#include "platform/byte_file.h"
#include "platform/console.h"
#include "recording/record_rules.h"

namespace {
constexpr size_t kLongestRecord = 3;  // of the records taken here
constexpr size_t kLongestEvent = 7;   // a four-byte delta time and three bytes
}  // namespace

void TranslateBufferedRecords() {
  const ReadWindow input = UnreadBytes(state.inputFile);
  const WriteWindow output = TrackRoom();
  if (input.size < kLongestRecord || output.size < kLongestEvent) return;
  const uint8_t* in = input.bytes;
  const uint8_t* const inLast = in + input.size - kLongestRecord;  // a record starting here fits
  uint8_t* out = output.bytes;
  uint8_t* const outLast = out + output.size - kLongestEvent;      // an event starting here fits
  int64_t pending = state.pendingTicks;
  bool noteSeen = state.noteSeen;
  uint8_t running = RunningStatus();

  while (in <= inLast && out <= outLast) {
    uint8_t status;
    if (in[0] == 0xF8) {  // timing record
      if (in[1] == 0) break;  // the end of the stream
      pending += kTicksPerClock * (noteSeen ? in[1] : kLeadInClocks);
      in += 2;
      continue;
    }
    if (in[0] < 0x80) {  // data byte under running status
      if (running == 0) break;
      status = running;
    } else if (in[0] < 0xF0) {  // channel status byte
      status = running = *in++;
      state.channelStatus[status % 16] = status;
      noteSeen |= status < 0xA0;
    } else {
      break;
    }
    out += EncodeDeltaTime(pending, out);
    pending = 0;
    out[0] = status;
    out[1] = in[0];
    if (DataBytesOf(status) == 2) {
      out[2] = in[1];
      in += 2;
      out += 3;
    } else {
      in += 1;
      out += 2;
    }
  }

  const size_t written = static_cast<size_t>(out - output.bytes);
  ConsumeBytes(state.inputFile, static_cast<size_t>(in - input.bytes));
  CommitTrackBytes(written);
  state.pendingTicks = pending;
  state.noteSeen = noteSeen;
  if (running != 0) state.lastChannel = running % 16;
  if (written != 0) ConsoleMoveCursor(kEventColumn, kScreenRows);  // where the last event showed
}
