// The fast path: the records that make up nearly all of a recording, decoded
// from the input buffer into the output buffer with the pending delay, the
// note flag and the running status held in locals. Everything else goes to
// TranslateRecord, the one full statement of the rules; the stream tables
// test both with the same expected bytes.
//
// Two levels. The usual loop takes the state a recording is in nearly all
// the time: a note already seen (a timing record counts its own clocks), a
// running status present, and a delay below 128 ticks, so every delta time is
// one byte. It works on a slice of the input cut so short that its events
// always fit the output room, and so tests no room per record. Any record it
// does not take goes, unconsumed, to the general step, which takes every
// timing record and channel event in any state and tests both buffers' room.
#include "recording/buffered_records.h"

#include "midifile/midi_writer.h"
#include "platform/byte_file.h"
#include "recording/record_rules.h"

namespace {

constexpr size_t kLongestRecord = 3;  // of the records taken here
// A record of one byte in gives at most three out (a data byte under Cx or
// Dx: delta, status, the byte), so output room of three times the slice's
// bytes always holds its events.
constexpr size_t kMostBytesOutPerByteIn = 3;
constexpr uint32_t kOneByteDeltas = 0x80;  // delays below this are one delta byte

// The usual loop's locals: the delay, the running status as it stands in an
// event's second byte, and how far a data byte under it moves either buffer.
struct UsualState {
  uint32_t pending;     // below kOneByteDeltas
  uint32_t statusBits;  // the running status, StatusInEventWord
  size_t inStep;        // data bytes of the running status
  size_t outStep;       // delta, status and those data bytes
};

// One record of the usual loop; false when it is left to the general step.
// The delay is one delta byte, so an event is one StoreEventEnd.
inline bool TakeUsualRecord(const uint8_t*& in, uint8_t*& out, UsualState& usual) {
  const uint8_t first = in[0];
  if (first < 0x80) {  // data bytes under running status
    StoreEventEnd(out, usual.pending, usual.statusBits, LoadTwoBytes(in));
    usual.pending = 0;
    in += usual.inStep;
    out += usual.outStep;
    return true;
  }
  if (first == 0xF8) {
    const uint32_t clocks = in[1];
    const uint32_t next = usual.pending + static_cast<uint32_t>(TimingRecordTicks(clocks, true));  // a note seen
    if (clocks == 0 || next >= kOneByteDeltas) return false;
    usual.pending = next;
    in += 2;
    return true;
  }
  if (first >= 0xF0) return false;
  StoreChannelStatus(first);
  usual.statusBits = StatusInEventWord(first);
  usual.inStep = static_cast<size_t>(DataBytesOf(first));
  usual.outStep = EventSize(1, first);
  StoreEventEnd(out, usual.pending, usual.statusBits, LoadTwoBytes(in + 1));
  usual.pending = 0;
  in += 1 + usual.inStep;
  out += usual.outStep;
  return true;
}

// Runs the usual loop over the records that start in the next `slice`
// bytes, two records per bound test, and returns at the first record it does
// not take or when fewer than two records' bytes are left in the slice.
inline void TakeUsualRecords(const uint8_t*& in, size_t slice, uint8_t*& out, int64_t& pending,
                             uint8_t& running) {
  if (slice <= kLongestRecord) return;
  const uint8_t* const pairEnd = in + slice - kLongestRecord;  // a second record starts in the slice
  const size_t inStep = static_cast<size_t>(DataBytesOf(running));
  UsualState usual = {static_cast<uint32_t>(pending), StatusInEventWord(running), inStep, EventSize(1, running)};
  while (in < pairEnd) {
    if (!TakeUsualRecord(in, out, usual)) break;
    if (!TakeUsualRecord(in, out, usual)) break;
  }
  pending = usual.pending;
  running = static_cast<uint8_t>(usual.statusBits >> 8);
}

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
    if (noteSeen && running != 0 && pending < kOneByteDeltas) {
      // Cut so that the slice's last record, which ends at most two bytes
      // past the slice, leaves the next one wholly in the input and room for
      // the longest event (at most three bytes out per byte in): the general
      // step below then takes the next record without testing again.
      const size_t room = static_cast<size_t>(outLast - out) / kMostBytesOutPerByteIn;
      const size_t unread = static_cast<size_t>(inLast - in);
      const size_t bound = room < unread ? room : unread;
      const size_t slice = bound > kLongestRecord - 1 ? bound - (kLongestRecord - 1) : 0;
      TakeUsualRecords(in, slice, out, pending, running);
    }

    uint8_t status;
    if (in[0] == 0xF8) {  // timing record
      if (in[1] == 0) break;  // the end of the stream
      pending += TimingRecordTicks(in[1], noteSeen);
      in += 2;
      continue;
    }
    if (in[0] < 0x80) {  // data byte under running status
      if (running == 0) break;
      status = running;
    } else if (in[0] < 0xF0) {  // channel status byte
      status = running = *in++;
      StoreChannelStatus(status);
      noteSeen |= IsNoteStatus(status);
    } else {
      break;
    }
    out += EncodeChannelEvent(pending, status, in, out);
    in += DataBytesOf(status);
    pending = 0;
  }

  const size_t written = static_cast<size_t>(out - output.bytes);
  ConsumeBytes(state.inputFile, static_cast<size_t>(in - input.bytes));
  CommitTrackBytes(written);
  state.pendingTicks = pending;
  state.noteSeen = noteSeen;
  if (running != 0) MakeRunningStatus(running);
}
