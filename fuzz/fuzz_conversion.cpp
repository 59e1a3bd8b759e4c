// Fuzz target: converts an arbitrary recording (the first input byte chooses
// trace and how the reads deliver the file, the file's length which step the
// fast path's usual loop takes records with; the rest is the file) and
// compares the exit status and every output byte with a small reference model
// of the conversion written independently here. Any difference, crash or
// sanitizer report is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "memory_console.h"
#include "recording/buffered_records.h"
#include "test_host.h"
#include "test_process.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A status other than 0 can still come with bytes: what was written before the conversion stopped
// is compared too.
struct Expected {
  int status;
  Bytes midi;  // empty when no output file may exist
};

// The tempo text's value: spaces, a sign, decimal or "$" hexadecimal digits;
// anything else, nothing, or more than 32 bits gives 0.
int64_t TextValue(const Bytes& text) {
  // The prefixes are taken in one fixed order: spaces, one sign, then "$". "- 5" gives 0, because
  // the space after the sign is not a digit.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int sign = 1;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) sign = text[i++] == '-' ? -1 : 1;
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  if (i == text.size()) return 0;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    int c = text[i];
    int digit = c >= '0' && c <= '9' ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
    if (digit < 0) return 0;
    value = value * (hex ? 16 : 10) + digit;
    // Tested after each digit, so value stays far below the range of int64_t however long the text
    // is. 2147483648 passes only after a minus sign.
    if (value > INT64_C(2147483648) || (sign > 0 && value > INT64_C(2147483647))) return 0;
  }
  return sign * value;
}

// Appends a MIDI variable-length quantity: 7 bits a byte, highest group first, bit 7 set on all
// but the last. 200 becomes 81 48, and 0 still gives one byte.
void Quantity(Bytes& out, uint64_t value) {
  // Four groups of 7 bits are the most the format allows, so larger values are held at FF FF FF
  // 7F.
  if (value > 0x0FFFFFFF) value = 0x0FFFFFFF;
  Bytes groups;
  do {
    groups.insert(groups.begin(), static_cast<uint8_t>(value & 0x7F));
    value >>= 7;
  } while (value != 0);
  for (size_t i = 0; i + 1 < groups.size(); ++i) groups[i] |= 0x80;
  out.insert(out.end(), groups.begin(), groups.end());
}

// Builds the output in the order it is written, so that each early return holds just the bytes due
// before that failure. Byte 0 is the tempo, 1 to 4 its text, 5 to 47 the title; records start at
// 48.
Expected Reference(const uint8_t* data, size_t size) {
  if (size < 48) return {100, {}};
  int64_t tempo = data[0];
  size_t textLength = 0;
  // The last 0x9B counts, not the first; with none the text is empty and its value 0.
  for (size_t i = 1; i <= 4; ++i) {
    if (data[i] == 0x9B) textLength = i - 1;
  }
  Bytes text(data + 1, data + 1 + textLength);
  for (uint8_t& c : text) {
    if (c == 0x9B) c = '\r';
  }
  // The text is used only for a tempo byte below 20, and may give zero or a negative number,
  // refused further down.
  if (tempo < 20) tempo = TextValue(text);
  size_t titleLength = 0;
  while (titleLength < 43 && data[5 + titleLength] != 0x9B) ++titleLength;
  // A title with no 0x9B in its 43 bytes is taken as empty, not as 43 characters.
  if (titleLength == 43) titleLength = 0;

  // Format 0, one track, 96 ticks to the quarter note. The four zeros after MTrk, at 18 to 21, are
  // the track length, filled in only on success.
  Bytes midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60, 'M', 'T', 'r', 'k', 0, 0, 0, 0,
                0, 0xFF, 0x03, static_cast<uint8_t>(titleLength)};
  midi.insert(midi.end(), data + 5, data + 5 + titleLength);
  // Ends with the start of the tempo event, so a refused tempo leaves a file that stops just
  // before its three value bytes.
  midi.insert(midi.end(), {0, 0xFF, 0x02, 0, 0, 0xFF, 0x58, 4, 4, 2, 0x18, 8, 0, 0xFF, 0x51, 3});
  if (tempo <= 0) return {1, midi};
  // Microseconds per quarter note, rounded: 120 gives 500000. The field has 24 bits, so a tempo of
  // 3 (20000000) is refused and 4 (15000000) fits.
  int64_t micros = (60000000 + tempo / 2) / tempo;
  if (micros >= 1 << 24) return {1, midi};
  midi.insert(midi.end(), {static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
                           static_cast<uint8_t>(micros)});

  size_t at = 48;
  // Ticks since the last event written. Records that write nothing leave it alone, so the time
  // reaches the next event.
  uint64_t pending = 0;
  bool noteSeen = false;
  uint8_t running = 0;
  auto event = [&](std::initializer_list<uint8_t> bytes) {
    Quantity(midi, pending);
    pending = 0;
    midi.insert(midi.end(), bytes);
  };
  while (at < size) {
    uint8_t first = data[at++];
    size_t left = size - at;
    // 0 marks a data byte, -1 a byte from 0xF0 up. Those without a branch below, such as 0xF1 or
    // 0xFE, are skipped alone.
    int dataBytes = first < 0x80 ? 0 : first < 0xC0 || (first >= 0xE0 && first < 0xF0) ? 2 : first < 0xE0 ? 1 : -1;
    if (dataBytes > 0) {
      if (left < static_cast<size_t>(dataBytes)) return {100, midi};
      if (first < 0xA0) noteSeen = true;
      running = first;
      if (dataBytes == 2) {
        event({first, data[at], data[at + 1]});
      } else {
        event({first, data[at]});
      }
      at += static_cast<size_t>(dataBytes);
    } else if (first < 0x80) {
      // With no status seen yet, a stray data byte is dropped. Otherwise the event is written with
      // its status in full, never shortened.
      int runningBytes = running == 0 ? 0 : running < 0xC0 || running >= 0xE0 ? 2 : 1;
      if (runningBytes == 2) {
        if (left < 1) return {100, midi};
        event({running, first, data[at++]});
      } else if (runningBytes == 1) {
        event({running, first});
      }
    } else if (first == 0xF8) {
      if (left < 1) return {100, midi};
      uint8_t clocks = data[at++];
      // A zero count ends the recording, whatever follows it.
      if (clocks == 0) break;
      // Four ticks a clock. Until the first note record each timing record counts as 4 clocks: a
      // count of 10 adds 16 ticks before it, 40 after.
      pending += 4u * (noteSeen ? clocks : 4u);
    } else if (first == 0xF2 || first == 0xF3) {
      size_t skip = first == 0xF2 ? 2 : 1;
      if (left < skip) return {100, midi};
      at += skip;
    } else if (first == 0xF0) {
      // The time and 0xF0 go out before the end is looked for, so a message without 0xF7 leaves
      // them in the partial output.
      Quantity(midi, pending);
      pending = 0;
      midi.push_back(0xF0);
      size_t end = at;
      while (end < size && data[end] != 0xF7) ++end;
      if (end == size) return {100, midi};
      Bytes message(data + at, data + end + 1);
      Quantity(midi, message.size());
      midi.insert(midi.end(), message.begin(), message.end());
      // The General MIDI On message puts 16 more ticks before the next event.
      if (message == Bytes{0x7E, 0x7F, 0x09, 0x01, 0xF7}) pending += 16;
      at = end + 1;
    }
  }
  // End of Track has time 0: ticks still pending are dropped.
  midi.insert(midi.end(), {0, 0xFF, 0x2F, 0});
  // The length leaves out the 14-byte file header and the 8-byte track header.
  uint32_t length = static_cast<uint32_t>(midi.size() - 22);
  for (int i = 0; i < 4; ++i) midi[18 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
  return {0, midi};
}

std::string folder;

// A file that cannot be opened reads as empty, which is what Reference gives when there is no
// output.
Bytes ReadAll(const std::string& path) {
  Bytes bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
  }
  return bytes;
}

void Fail(const char* what, const Expected& expected, int status, const Bytes& midi) {
  std::fprintf(stderr, "%s: status %d (expected %d), %zu output bytes (expected %zu)\n", what, status,
               expected.status, midi.size(), expected.midi.size());
  // Prints nothing when one output is just the beginning of the other; the sizes above show that
  // case.
  for (size_t i = 0; i < midi.size() && i < expected.midi.size(); ++i) {
    if (midi[i] != expected.midi[i]) {
      std::fprintf(stderr, "first difference at %zu: %02X, expected %02X\n", i, midi[i], expected.midi[i]);
      break;
    }
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (folder.empty()) {
    char pattern[] = "/tmp/tapemill-fuzz-XXXXXX";
    folder = mkdtemp(pattern);
  }
  // The first byte: bit 0 trace; bits 1-2 the reads: as the host reads the
  // file, N bytes each from a pipe, random sizes up to N from a pipe, random
  // sizes up to N from the file (which then reads long messages again after
  // a seek back); bits 3-7 N - 1.
  const uint8_t choice = data[0];
  bool trace = choice & 1;
  const unsigned reads = choice >> 1 & 3;
  // For example 0x0B: trace on, reads 1, sizes of 2 bytes.
  const size_t most = 1 + (choice >> 3);
  DeliverReads({"chosen", reads == 0 ? 0 : most, reads >= 2 ? 1u + choice : 0, reads == 1 || reads == 2});
  const uint8_t* recording = data + 1;
  size_t length = size - 1;
  const UsualStep steps[] = {UsualStep::ByTiming, UsualStep::Branching, UsualStep::TwoByte};
  // Taken from the length, so that the same input repeats the same run.
  ChooseUsualStep(steps[length % 3]);
  std::string input = folder + "/SONG.REC";
  std::string output = folder + "/SONG.MID";
  // An old output would otherwise be compared when this run writes none.
  unlink(output.c_str());
  FILE* file = std::fopen(input.c_str(), "wb");
  if (file == nullptr || std::fwrite(recording, 1, length, file) != length || std::fclose(file) != 0) std::abort();

  MemoryConsoleReset(1, 25);
  std::vector<std::string> arguments = {folder + "/SONG"};
  if (trace) arguments.push_back("/t");
  int status = RunProgram(arguments);
  Bytes midi = ReadAll(output);

  Expected expected = Reference(recording, length);
  if (status != expected.status) Fail("exit status", expected, status, midi);
  if (midi != expected.midi) Fail("output bytes", expected, status, midi);
  if (status == 0) {
    // Checks the file's own structure, apart from the model. The bytes equal the model's by now,
    // so the file is long enough for these indexes.
    uint32_t field = static_cast<uint32_t>(midi[18] << 24 | midi[19] << 16 | midi[20] << 8 | midi[21]);
    if (field != midi.size() - 22 || midi[midi.size() - 3] != 0xFF || midi[midi.size() - 2] != 0x2F ||
        midi[midi.size() - 1] != 0 || midi[midi.size() - 4] != 0) {
      Fail("track length or End of Track", expected, status, midi);
    }
  }
  return 0;
}
