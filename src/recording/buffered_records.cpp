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
//
// The usual loop has two steps. One branches on each record's kind, which
// costs nearly nothing while the kinds follow a steady pattern and a
// mispredicted branch whenever they do not. The other takes the two-byte
// records (a data pair, a timing record) with no branch on which comes next.
// A look at the timing records every 256 KiB picks one: steady distances
// between them, as from a machine's pattern, pick the first, a performance's
// wandering timing the second.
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

// The two-byte step's tables. By a record's first byte: `keep`, whether the
// delay carries on past the record (for all but a data pair, whose event
// takes it); `penalty`, which makes the delay after a record of any other
// kind than a data pair or a timing record too long for the step, so that it
// leaves that record alone; `eventBytes`, what the record writes (a data
// pair: delta, status and both data bytes). By its second byte: `ticks`, what
// a timing record of that count adds, too many for the count of 0 that ends
// the stream.
struct TwoByteTables {
  uint16_t keep[256];
  uint16_t penalty[256];
  uint16_t ticks[256];
  uint8_t eventBytes[256];
};
constexpr TwoByteTables MakeTwoByteTables() {
  TwoByteTables tables = {};
  for (int byte = 0; byte < 256; ++byte) {
    tables.keep[byte] = byte < 0x80 ? 0 : 0xFFFF;
    tables.penalty[byte] = byte < 0x80 || byte == 0xF8 ? 0 : kOneByteDeltas;
    tables.ticks[byte] =
        static_cast<uint16_t>(byte == 0 ? kOneByteDeltas : TimingRecordTicks(static_cast<uint32_t>(byte), true));
    tables.eventBytes[byte] = byte < 0x80 ? static_cast<uint8_t>(EventSize(1, 0x90)) : 0;  // any status of two data bytes
  }
  return tables;
}
constexpr TwoByteTables kTwoByte = MakeTwoByteTables();

// Under a running status of two data bytes every record the usual loop
// takes, but a status byte, is two bytes long: a data pair or a timing
// record. Which of the two comes next is as irregular as the music, so this
// step takes either without a branch on it: the event is always stored and
// counted only when the record is one. False, taking nothing, for a record
// of another kind or one that would leave the usual state.
inline bool TakeTwoByteRecord(const uint8_t*& in, uint8_t*& out, UsualState& usual) {
  const uint32_t first = in[0];
  const uint32_t second = in[1];
  const uint32_t after = (usual.pending + kTwoByte.ticks[second] + kTwoByte.penalty[first]) & kTwoByte.keep[first];
  if (after >= kOneByteDeltas) return false;
  StoreEventEnd(out, usual.pending, usual.statusBits, first | second << 8);
  out += kTwoByte.eventBytes[first];
  usual.pending = after;
  in += 2;
  return true;
}

// The usual loop by the branching step over the records that start before
// `pairEnd`, two records per bound test, up to the first it does not take.
inline void TakeBranching(const uint8_t*& in, const uint8_t* pairEnd, uint8_t*& out, UsualState& usual) {
  while (in < pairEnd) {
    if (!TakeUsualRecord(in, out, usual)) return;
    if (!TakeUsualRecord(in, out, usual)) return;
  }
}

// The usual loop by the two-byte step while the running status has two data
// bytes, two records per bound test, and by the branching step for the
// records that it does not take, up to the first that neither takes.
inline void TakeTwoByte(const uint8_t*& in, const uint8_t* pairEnd, uint8_t*& out, UsualState& usual) {
  while (in < pairEnd) {
    if (usual.inStep == 2) {
      while (in < pairEnd && TakeTwoByteRecord(in, out, usual) && TakeTwoByteRecord(in, out, usual)) {
      }
      if (in >= pairEnd) return;
    }
    if (!TakeUsualRecord(in, out, usual)) return;
  }
}

// Runs the usual loop, by the step `TakeUpTo`, over the records that start
// in the next `slice` bytes, and returns at the first record it does not
// take or when fewer than two records' bytes are left in the slice.
template <void (*TakeUpTo)(const uint8_t*&, const uint8_t*, uint8_t*&, UsualState&)>
inline void TakeUsualRecords(const uint8_t*& in, size_t slice, uint8_t*& out, int64_t& pending, uint8_t& running) {
  if (slice <= kLongestRecord) return;
  const uint8_t* const pairEnd = in + slice - kLongestRecord;  // a second record starts in the slice
  const size_t inStep = static_cast<size_t>(DataBytesOf(running));
  UsualState usual = {static_cast<uint32_t>(pending), StatusInEventWord(running), inStep, EventSize(1, running)};
  TakeUpTo(in, pairEnd, out, usual);
  pending = usual.pending;
  running = static_cast<uint8_t>(usual.statusBits >> 8);
}

// How much of the recording a look at its timing holds for, and how much of
// it the look takes.
constexpr int64_t kPatternLookEvery = 256 * 1024;
constexpr size_t kPatternLookBytes = 2048;

// True when the timing records in the bytes at `bytes` come at steady
// distances, as from a pattern played by a machine: the branches of the
// usual step are then nearly always predicted, and it is the faster one.
// A performance's timing wanders, and the two-byte step, which has no branch
// on what comes next, is faster.
bool TimingIsSteady(const uint8_t* bytes, size_t size) {
  const size_t looked = size < kPatternLookBytes ? size : kPatternLookBytes;
  size_t last = 0;
  size_t lastGap = 0;
  int gaps = 0;
  int sameGaps = 0;
  for (size_t i = 0; i < looked; ++i) {
    if (bytes[i] != 0xF8) continue;
    const size_t gap = i - last;
    sameGaps += gap == lastGap;
    ++gaps;
    last = i;
    lastGap = gap;
  }
  return gaps >= 16 && sameGaps * 4 >= gaps * 3;
}

UsualStep chosenStep = UsualStep::ByTiming;

}  // namespace

void ChooseUsualStep(UsualStep step) { chosenStep = step; }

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
  if (ReadPosition(state.inputFile) >= state.nextPatternLook) {
    state.steadyTiming = TimingIsSteady(in, input.size);
    state.nextPatternLook = ReadPosition(state.inputFile) + kPatternLookEvery;
  }
  const bool steady = chosenStep == UsualStep::ByTiming ? state.steadyTiming : chosenStep == UsualStep::Branching;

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
      if (steady) {
        TakeUsualRecords<TakeBranching>(in, slice, out, pending, running);
      } else {
        TakeUsualRecords<TakeTwoByte>(in, slice, out, pending, running);
      }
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
