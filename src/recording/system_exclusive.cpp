// System-exclusive messages. Owns sysexBuffer.
//
// A message is F0, then every byte up to and including the first F7, written
// as an F0 event with the message's length (in the divided form of the MIDI
// writer when it is longer than one event holds).
//
// Memory does not grow with a message: one that ends in the input buffer is
// copied from there; a longer one is measured by reading ahead to its F7,
// then read again after a seek back, and checked to end where it was measured
// to end. Only a message from a pipe, which cannot be read twice, is held
// whole in sysexBuffer.
#include "recording/system_exclusive.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "midifile/midi_writer.h"
#include "platform/byte_file.h"
#include "platform/console.h"
#include "recording/record_rules.h"
#include "state/run_control.h"

namespace {

constexpr int kGeneralMidiPauseClocks = 4;
constexpr uint8_t kGeneralMidiOn[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};

struct Message {
  uint64_t length;                     // bytes after F0, F7 included
  uint8_t head[sizeof kGeneralMidiOn];  // its first bytes
  bool held;                           // its bytes are in sysexBuffer, not still in the input
};

void Hold(const uint8_t* bytes, size_t count) {
  try {
    state.sysexBuffer.insert(state.sysexBuffer.end(), bytes, bytes + count);
  } catch (const std::bad_alloc&) {
    FailRun(ENOMEM, FailStep::HoldMessage);
  }
}

// Reads the message that starts at the input's position up to its F7. From
// a file that can be read again it measures it and leaves the input where the
// message starts; from a pipe it holds the message whole in sysexBuffer and
// consumes it.
Message MeasureOrHoldMessage() {
  ByteFile& input = state.inputFile;
  Message message = {0, {}, false};
  const int64_t start = ReadPosition(input);
  size_t offset = 0;  // into the unread bytes: those the message has taken so far stay unread
  for (;;) {
    if (offset == UnreadBytes(input).size) {
      // The message goes on past the buffer: read ahead and come back, or
      // from a pipe hold it.
      if (!CanReadAgain(input) && !message.held) {
        Hold(UnreadBytes(input).bytes, offset);
        message.held = true;
      }
      ConsumeBytes(input, offset);
      offset = 0;
      RefillByteFile(input, FailStep::ReadEvent);
    }
    const ReadWindow window = UnreadBytes(input);
    const uint8_t* from = window.bytes + offset;
    const void* closing = std::memchr(from, 0xF7, window.size - offset);
    const size_t taken = closing ? static_cast<size_t>(static_cast<const uint8_t*>(closing) - from) + 1
                                 : window.size - offset;
    for (size_t i = 0; i < taken && message.length + i < sizeof message.head; ++i) {
      message.head[message.length + i] = from[i];
    }
    if (message.held) Hold(from, taken);
    message.length += taken;
    offset += taken;
    if (closing) break;
  }
  if (message.held) {
    ConsumeBytes(input, offset);  // all of it is in sysexBuffer now, however little the last read gave
  } else if (message.length != offset) {
    SeekByteFile(input, start, FailStep::SeekInput);
  }  // else all of it is still in the buffer, to be copied from there
  return message;
}

// Copies the next `count` bytes of a message from the input, the last of
// them its closing F7 when `last`. Each block is checked before it is
// committed: an F7 before the message's end, none at its end, or the end of
// the file means that the recording changed after the message was measured,
// and the run stops with the blocks before that one written.
void CopyMessagePart(uint64_t count, bool last) {
  ByteFile& input = state.inputFile;
  while (count > 0) {
    if (UnreadBytes(input).size == 0) {
      if (AtEndOfFile(input)) FailRun(kRecordingChanged, FailStep::CopyMessage);
      if (UnreadBytes(input).size == 0) RefillByteFile(input, FailStep::ReadEvent);  // reports the read error met
    }
    const ReadWindow source = UnreadBytes(input);
    const WriteWindow target = TrackRoom();
    size_t size = source.size < target.size ? source.size : target.size;
    if (count < size) size = static_cast<size_t>(count);
    const uint8_t* closing = static_cast<const uint8_t*>(std::memchr(source.bytes, 0xF7, size));
    const uint8_t* measured = last && size == count ? source.bytes + size - 1 : nullptr;
    if (closing != measured) FailRun(kRecordingChanged, FailStep::CopyMessage);
    std::memcpy(target.bytes, source.bytes, size);
    ConsumeBytes(input, size);
    CommitTrackBytes(size);
    count -= size;
  }
}

bool IsGeneralMidiOn(const Message& message) {
  return message.length == sizeof kGeneralMidiOn &&
         std::memcmp(message.head, kGeneralMidiOn, sizeof kGeneralMidiOn) == 0;
}

// The message's bytes after the F0 already written: its length and bytes,
// part by part.
void WriteMessage(const Message& message) {
  for (uint64_t done = 0; done < message.length;) {
    const uint64_t part = WriteSystemExclusivePartHead(done, message.length);
    if (message.held) {
      WriteTrackBytes(state.sysexBuffer.data() + done, static_cast<size_t>(part));
    } else {
      CopyMessagePart(part, done + part == message.length);
    }
    done += part;
  }
}

}  // namespace

void TranslateSystemExclusive() {
  WriteDeltaTime(state.pendingTicks);
  WriteTrackByte(0xF0);

  state.sysexBuffer.clear();
  const Message message = MeasureOrHoldMessage();
  if (TraceOn()) {
    ConsoleMoveCursor(kEventColumn, kScreenRows);
    ConsoleWriteText("SysEx");
  }
  WriteMessage(message);

  // General MIDI System On: the next event follows at least 16 ticks later.
  if (IsGeneralMidiOn(message)) state.pendingTicks += kTicksPerClock * kGeneralMidiPauseClocks;
  state.dataCount = 0;
  if (TraceOn()) ConsoleWriteLineEnd();
  state.status = 0xF7;  // the closing F7
}
