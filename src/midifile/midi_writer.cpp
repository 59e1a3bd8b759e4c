// MIDI file writer. Owns trackLength, pendingTicks and microsPerQuarter.
// Every byte goes to the output in file order, except the four bytes of the
// track length, which are written last after a seek back to offset 18: the
// length is what the output holds after its offset 22 by then.
#include "midifile/midi_writer.h"

#include "platform/error_line.h"
#include "platform/failure.h"

namespace {

constexpr int64_t kTrackLengthOffset = 18;
constexpr int64_t kTrackStart = 22;  // the first byte after the length field
constexpr int32_t kLargestThreeByteHigh = 255;

void WriteBytes(const uint8_t* bytes, size_t count) { WriteBlock(state.outputFile, bytes, count); }

// A meta event's type, length and text, after its delta time.
void WriteMetaText(uint8_t type, const TextString& text) {
  uint8_t length[4];
  int lengthBytes = EncodeVariableLength(text.length, length);
  WriteTrackByte(0xFF);
  WriteTrackByte(type);
  WriteTrackBytes(length, static_cast<size_t>(lengthBytes));
  WriteTrackBytes(reinterpret_cast<const uint8_t*>(text.chars), text.length);
}

}  // namespace

void WriteTrackBytes(const uint8_t* bytes, size_t count) { WriteBytes(bytes, count); }

uint64_t WriteSystemExclusivePartHead(uint64_t done, uint64_t length) {
  const uint64_t left = length - done;
  const uint64_t part = left < static_cast<uint64_t>(kLargestQuantity) ? left : kLargestQuantity;
  if (done > 0) {
    const uint8_t continuation[] = {0x00, 0xF7};  // delta time 0, F7 event
    WriteTrackBytes(continuation, sizeof continuation);
  }
  uint8_t quantity[4];
  WriteTrackBytes(quantity, static_cast<size_t>(EncodeVariableLength(static_cast<uint32_t>(part), quantity)));
  return part;
}

int32_t MicrosPerQuarter(int32_t tempo) {
  const int64_t micros = 60000000;
  return static_cast<int32_t>((micros + tempo / 2) / tempo);
}

void WriteFileStart() {
  static const uint8_t kFileStart[] = {
      'M',  'T',  'h',  'd',   // header chunk
      0x00, 0x00, 0x00, 0x06,  // header length 6
      0x00, 0x00,              // format 0: one track
      0x00, 0x01,              // one track chunk
      0x00, 0x60,              // 96 ticks per quarter note
      'M',  'T',  'r',  'k',   // track chunk
      0x00, 0x00, 0x00, 0x00,  // track length, patched by FinishTrack
  };
  WriteBytes(kFileStart, sizeof kFileStart);
  // The length field holds 32 bits: a longer track is refused as a full disk is.
  SetSizeLimit(state.outputFile, kTrackStart + kLongestTrack);
}

void WriteOpeningEvents() {
  state.pendingTicks = 0;
  WriteDeltaTime(state.pendingTicks);
  WriteMetaText(0x03, state.titleText);  // Sequence/Track Name
  WriteDeltaTime(state.pendingTicks);
  WriteMetaText(0x02, state.copyrightText);  // Copyright Notice

  // Time Signature 4/4, 24 clocks a click, 8 thirty-seconds a quarter.
  static const uint8_t kTimeSignature[] = {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
  WriteDeltaTime(state.pendingTicks);
  WriteTrackBytes(kTimeSignature, sizeof kTimeSignature);

  // Set Tempo: microseconds per quarter note in three bytes, big-endian.
  WriteDeltaTime(state.pendingTicks);
  static const uint8_t kSetTempo[] = {0xFF, 0x51, 0x03};
  WriteTrackBytes(kSetTempo, sizeof kSetTempo);
  // A tempo of 0 or below has no duration, and tempos 1 to 3 need more than 24 bits.
  state.microsPerQuarter = state.tempo > 0 ? MicrosPerQuarter(state.tempo) : 0;
  int32_t high = state.microsPerQuarter / 65536;
  if (state.tempo <= 0 || high > kLargestThreeByteHigh) {
    CloseByteFile(state.outputFile, FailStep::CloseOutput);
    CloseByteFile(state.inputFile, FailStep::CloseInput);
    static ErrorLine line;
    StartErrorLine(line);
    AddName(line, state.inputName.c_str());
    AddText(line, ": tempo ");
    AddNumber(line, state.tempo);
    AddText(line, state.tempo > 0 ? " is too slow" : " cannot be written");
    AddText(line, " for a MIDI file, whose slowest is 4");
    StopWithMessage("Very slow TEMPO !", line);
  }
  WriteTrackByte(static_cast<uint8_t>(high));
  WriteTrackByte(static_cast<uint8_t>(state.microsPerQuarter % 65536 / 256));
  WriteTrackByte(static_cast<uint8_t>(state.microsPerQuarter % 256));
}

void FinishTrack() {
  static const uint8_t kEndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};
  WriteTrackBytes(kEndOfTrack, sizeof kEndOfTrack);
  state.trackLength = WritePosition(state.outputFile) - kTrackStart;

  SeekByteFile(state.outputFile, kTrackLengthOffset, FailStep::SeekOutput);
  const uint32_t length = static_cast<uint32_t>(state.trackLength);  // at most kLongestTrack
  const uint8_t lengthField[] = {static_cast<uint8_t>(length >> 24),
                                 static_cast<uint8_t>(length >> 16),
                                 static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  WriteBytes(lengthField, sizeof lengthField);
  CloseByteFile(state.outputFile, FailStep::CloseOutput);
}
