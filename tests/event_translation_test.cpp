// Translating the recorded stream: each stream after the usual header, and
// the track events it gives after the four opening events.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "memory_console.h"
#include "recordings.h"
#include "test_host.h"
#include "test_process.h"

namespace {

const Bytes kEndOfTrack = Hex("00 FF 2F 00");

// Converts the usual header followed by `stream`; returns the bytes after the
// opening events, after checking that everything before them is as usual.
Bytes TrackAfterOpening(const Bytes& stream, int& status, const std::vector<std::string>& extra = {}) {
  ScratchFolder folder;
  Bytes midi;
  status = ConvertRecording(folder, UsualHeader() + stream, midi, extra);
  const Bytes opening = UsualOpening();
  Bytes start(midi.begin(), midi.begin() + static_cast<long>(std::min(midi.size(), opening.size())));
  if (status == 0 && start.size() == opening.size()) {
    for (int i = 18; i < 22; ++i) start[static_cast<size_t>(i)] = 0;  // the patched length
  }
  EXPECT_EQ(HexText(start), HexText(opening));
  if (status == 0) {
    uint32_t length = static_cast<uint32_t>(midi[18] << 24 | midi[19] << 16 | midi[20] << 8 | midi[21]);
    EXPECT_EQ(length, midi.size() - 22);
  }
  return Bytes(midi.begin() + static_cast<long>(start.size()), midi.end());
}

// Without trace most records go through the buffered fast path, with trace
// every record goes through the record routine: both must give the same bytes.
const std::vector<std::string> kWithAndWithoutTrace[] = {{}, {"/t"}};

// Runs `check` with the recording delivered in each way of kDeliveries: a
// stream converts to the same bytes however its reads arrive.
template <typename Check>
void ForEachDelivery(Check check) {
  for (const Delivery& delivery : kDeliveries) {
    SCOPED_TRACE(delivery.what);
    DeliveredAs as(delivery);
    check();
  }
}

// Runs `check` with each of the usual loop's steps taking every record it
// can: both give the same bytes.
template <typename Check>
void ForEachUsualStep(Check check) {
  for (UsualStep step : kUsualSteps) {
    SCOPED_TRACE(UsualStepName(step));
    UsualStepChosen chosen(step);
    check();
  }
}

struct StreamCase {
  const char* what;
  std::string stream;
  std::string track;  // the events after the opening, End of Track included
};

TEST(TranslateEvents, WritesEachKindOfRecord) {
  const StreamCase cases[] = {
      {"timing becomes the next delta", "90 3C 40 F8 06 80 3C 00 F8 00", "00 90 3C 40 18 80 3C 00"},
      {"before the first note a timing record counts 4 clocks", "F8 30 90 3C 40", "10 90 3C 40"},
      {"a control change is not a note", "B0 07 64 F8 08 90 3C 40", "00 B0 07 64 10 90 3C 40"},
      {"after a note-on the count is used", "90 3C 40 F8 01 80 3C 00", "00 90 3C 40 04 80 3C 00"},
      {"a note-off is a note too", "80 3C 00 F8 01 90 3C 40", "00 80 3C 00 04 90 3C 40"},
      {"lead-in between controls", "B0 07 64 F8 01 B0 07 65", "00 B0 07 64 10 B0 07 65"},
      {"a lead-in under running status", "B0 07 64 F8 01 07 65 F8 02 07 66 F8 03 07 67 F8 04 07 68",
       "00 B0 07 64 10 B0 07 65 10 B0 07 66 10 B0 07 67 10 B0 07 68"},
      {"key pressure is not a note", "A0 3C 10 F8 01 90 3C 40", "00 A0 3C 10 10 90 3C 40"},
      {"a note-on of channel 16 is a note", "9F 3C 40 F8 01 8F 3C 00", "00 9F 3C 40 04 8F 3C 00"},
      {"timing records add up", "90 3C 40 F8 10 F8 20 80 3C 00", "00 90 3C 40 81 40 80 3C 00"},
      {"running status is written out", "90 3C 40 3E 40", "00 90 3C 40 00 90 3E 40"},
      {"running status survives system exclusive", "90 3C 40 F0 43 F7 3E 40",
       "00 90 3C 40 00 F0 02 43 F7 00 90 3E 40"},
      {"running status follows any channel", "90 3C 40 B1 07 64 3E 40",
       "00 90 3C 40 00 B1 07 64 00 B1 3E 40"},
      {"one data byte under a program change", "C0 05 07", "00 C0 05 00 C0 07"},
      {"pressure, pitch bend, key pressure", "E0 00 40 D0 20 A0 3C 10",
       "00 E0 00 40 00 D0 20 00 A0 3C 10"},
      {"running pitch bend and channel pressure", "E1 00 40 10 20 D2 20 30",
       "00 E1 00 40 00 E1 10 20 00 D2 20 00 D2 30"},
      {"stray data before any status", "3C 40 90 3C 40", "00 90 3C 40"},
      {"stray data after a system exclusive and no status", "F0 01 F7 3C 40", "00 F0 02 01 F7"},
      {"a high byte in a data position is data", "90 3C F8", "00 90 3C F8"},
      {"a high byte as program", "C0 F8 07", "00 C0 F8 00 C0 07"},
      {"General MIDI System On adds a pause", "F0 7E 7F 09 01 F7 90 3C 40",
       "00 F0 05 7E 7F 09 01 F7 10 90 3C 40"},
      {"the pause adds to pending time", "F8 02 F0 7E 7F 09 01 F7 90 3C 40",
       "10 F0 05 7E 7F 09 01 F7 10 90 3C 40"},
      {"another universal message has no pause", "F0 7E 7F 09 02 F7 90 3C 40",
       "00 F0 05 7E 7F 09 02 F7 00 90 3C 40"},
      {"a timing record inside system exclusive is data", "F0 43 F8 00 F7 90 3C 40",
       "00 F0 04 43 F8 00 F7 00 90 3C 40"},
      {"F8 00 ends the stream", "F0 41 10 F7 F8 00 90 3C 40", "00 F0 03 41 10 F7"},
      {"real-time bytes are dropped", "FE FE FA 90 3C 40", "00 90 3C 40"},
      {"song position is dropped", "F2 10 20 90 3C 40", "00 90 3C 40"},
      {"song select is dropped", "F3 05 90 3C 40", "00 90 3C 40"},
      {"the byte after F1 starts a record", "90 3C 40 F1 3E 40", "00 90 3C 40 00 90 3E 40"},
      {"tune request and undefined bytes", "F4 F5 F6 F7 F9 FD FF 90 3C 40", "00 90 3C 40"},
      {"delay pending at the end is dropped", "90 3C 40 F8 60", "00 90 3C 40"},
      {"nothing behind the header", "", ""},
  };
  ForEachUsualStep([&] { ForEachDelivery([&] {
    for (const StreamCase& c : cases) {
      for (const auto& extra : kWithAndWithoutTrace) {
        SCOPED_TRACE(std::string(c.what) + (extra.empty() ? "" : ", with trace"));
        int status = -1;
        Bytes track = TrackAfterOpening(Hex(c.stream), status, extra);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(HexText(track), HexText(Hex(c.track) + kEndOfTrack));
      }
    }
  }); });
}

// Streams that start in the usual state of a performance (a note seen, a
// running status, no delay) and then leave it and come back: a delay reaching
// 128 ticks, which needs two delta bytes (delays are whole clocks of 4 ticks,
// so 124 is the longest of one byte), the counts 0 and 80 and more, status
// changes, system bytes. Each runs with one more note in front, which moves
// the records by one in the pairs the fast path takes together, and with and
// without many notes behind, so that the records lie in the middle of the
// fast path's slice or at its end.
TEST(TranslateEvents, LeavesAndReentersTheUsualStateOfAPerformance) {
  const StreamCase cases[] = {
      {"a delay of 124 ticks", "F8 1F 3C 41", "7C 90 3C 41"},
      {"a delay reaching 128 ticks", "F8 20 3C 41", "81 00 90 3C 41"},
      {"124 ticks over two records", "F8 1E F8 01 3C 41", "7C 90 3C 41"},
      {"128 ticks over two records", "F8 1F F8 01 3C 41", "81 00 90 3C 41"},
      {"counts of 80 and more", "F8 80 3C 41 F8 FF 3C 42", "84 00 90 3C 41 87 7C 90 3C 42"},
      {"a long pause, then short delays again", "F8 FF F8 FF 3C 41 F8 01 3C 42 F8 1F 3C 43",
       "8F 78 90 3C 41 04 90 3C 42 7C 90 3C 43"},
      {"F8 00 ends the stream", "F8 02 3C 41 F8 00 3C 42", "08 90 3C 41"},
      {"status changes of every kind", "B1 07 64 3C 41 C2 05 06 D3 10 11 E4 00 40 01 02 A5 3C 10 80 3C 00",
       "00 B1 07 64 00 B1 3C 41 00 C2 05 00 C2 06 00 D3 10 00 D3 11 00 E4 00 40 00 E4 01 02 00 A5 3C 10"
       " 00 80 3C 00"},
      {"timing between one-byte events", "C0 05 F8 01 06 F8 02 07 F8 1F 08", "00 C0 05 04 C0 06 08 C0 07 7C C0 08"},
      {"system bytes in between", "3C 41 FE 3C 42 F2 01 02 3C 43 F1 3C 44 F0 43 F7 3C 45 F3 01 3C 46",
       "00 90 3C 41 00 90 3C 42 00 90 3C 43 00 90 3C 44 00 F0 02 43 F7 00 90 3C 45 00 90 3C 46"},
      {"the General MIDI pause", "F8 01 F0 7E 7F 09 01 F7 3C 41", "04 F0 05 7E 7F 09 01 F7 10 90 3C 41"},
      {"high bytes in data positions", "3C F8 F8 01 91 F0 F7 3C 41", "00 90 3C F8 04 91 F0 F7 00 91 3C 41"},
  };
  std::string behind = "92 3C 41";
  std::string written = "00 92 3C 41";
  for (int i = 0; i < 64; ++i) {
    behind += " 3C 41";
    written += " 00 92 3C 41";
  }
  ForEachUsualStep([&] { ForEachDelivery([&] {
    for (const StreamCase& c : cases) {
      const bool ends = std::string(c.what) == "F8 00 ends the stream";
      for (bool oneMore : {false, true}) {
        for (bool notesBehind : {false, true}) {
          for (const auto& extra : kWithAndWithoutTrace) {
            SCOPED_TRACE(std::string(c.what) + (oneMore ? ", one more note in front" : "") +
                         (notesBehind ? ", notes behind" : "") + (extra.empty() ? "" : ", with trace"));
            const std::string front = oneMore ? "90 3C 40 3E 40 " : "90 3C 40 ";
            int status = -1;
            Bytes track =
                TrackAfterOpening(Hex(front + c.stream + (notesBehind ? " " + behind : "")), status, extra);
            EXPECT_EQ(status, 0);
            Bytes expected = Hex(oneMore ? "00 90 3C 40 00 90 3E 40" : "00 90 3C 40") + Hex(c.track);
            if (notesBehind && !ends) expected = expected + Hex(written);
            EXPECT_EQ(HexText(track), HexText(expected + kEndOfTrack));
          }
        }
      }
    }
  }); });
}

TEST(TranslateEvents, WritesSystemExclusiveOfAnyLengthWhole) {
  const struct {
    size_t length;  // bytes after F0, F7 included
    const char* lengthBytes;
  } cases[] = {{1, "01"},          {127, "7F"},         {128, "81 00"},     {200, "81 48"},
               {255, "81 7F"},      {256, "82 00"},      {70000, "84 A2 70"},
               // The message starts at file offset 49; the input buffer's first edge is at 131072.
               {131022, "87 FF 4E"}, {131023, "87 FF 4F"}, {131024, "87 FF 50"},
               {400000, "98 B5 00"}};  // read ahead to its F7 across three buffers, then again
  ForEachDelivery([&] {
    for (const auto& c : cases) {
      for (const auto& extra : kWithAndWithoutTrace) {
        SCOPED_TRACE(std::to_string(c.length) + (extra.empty() ? "" : ", with trace"));
        Bytes message(c.length - 1, 0x11);
        for (size_t i = 0; i < message.size(); i += 1000) message[i] = static_cast<uint8_t>(i / 1000 % 0x70);  // no F7 inside
        message.push_back(0xF7);
        int status = -1;
        Bytes track = TrackAfterOpening(Hex("F0") + message + Hex("90 3C 40"), status, extra);
        EXPECT_EQ(status, 0);
        Bytes expected = Hex("00 F0") + Hex(c.lengthBytes) + message + Hex("00 90 3C 40") + kEndOfTrack;
        EXPECT_TRUE(track == expected) << "differs";
      }
    }
  });
}

TEST(TranslateEvents, TakesAMessageOnceWhereverTheReadsEnd) {
  // Its F0 is the recording's 52nd byte, its F7 the 55th: reads of 52 bytes
  // end at the F0, of 53 and 54 inside the message, of 55 at its F7.
  const Bytes stream = Hex("90 3C 40 F0 43 10 F7 80 3C 00 F8 00");
  const Bytes expected = Hex("00 90 3C 40 00 F0 03 43 10 F7 00 80 3C 00") + kEndOfTrack;
  for (bool pipe : {true, false}) {
    for (size_t chunk = 1; chunk <= 60; ++chunk) {
      for (const auto& extra : kWithAndWithoutTrace) {
        SCOPED_TRACE(std::to_string(chunk) + " bytes a read" + (pipe ? " from a pipe" : "") +
                     (extra.empty() ? "" : ", with trace"));
        DeliveredAs as({"fixed", chunk, 0, pipe});
        int status = -1;
        Bytes track = TrackAfterOpening(stream, status, extra);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(HexText(track), HexText(expected));
      }
    }
  }
}

TEST(TranslateEvents, StopsWhenAMessageReadAgainNoLongerEndsWhereItWasMeasured) {
  // 200,000 bytes after its F0 (file offset 48): measured by reading ahead,
  // then read again after the seek back, when the file changes.
  Bytes message(199999, 0x11);
  message.push_back(0xF7);
  const Bytes recording = UsualHeader() + Hex("F0") + message + Hex("90 3C 40");
  const struct {
    const char* what;
    size_t at;    // file offset of the change
    Bytes bytes;  // written there; none: the file is cut there
  } cases[] = {
      {"an F7 in its first block", 60, Hex("F7")},
      {"an F7 in a later block", 150000, Hex("F7")},
      {"its F7 gone", 200048, Hex("11")},
      {"the file cut inside it", 150000, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    Bytes whole;
    ASSERT_EQ(ConvertRecording(folder, recording, whole), 0);
    RunAfterNextSeek([&] {
      const std::string name = folder.Path("SONG.REC");
      if (c.bytes.empty()) {
        std::filesystem::resize_file(name, c.at);
      } else {
        std::fstream file(name, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(c.at));
        file.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
      }
    });
    Bytes midi;
    EXPECT_EQ(ConvertRecording(folder, recording, midi), 154);
    RunAfterNextSeek(nullptr);
    EXPECT_EQ(StandardOutput(), "Runtime error 154 at 0002:01D4.\n");
    EXPECT_EQ(StandardError(), "tapemill: cannot copy a system-exclusive message from " + folder.Path("SONG.REC") +
                                   ": the file changed while it was read\n");
    // What was written before the block holding the change stays, unpatched;
    // nothing of that block or after it is written.
    const size_t opening = UsualOpening().size() + 5;  // and 00 F0 8C 9A 40
    const size_t changed = opening + (c.at - 49);
    EXPECT_GE(midi.size(), opening);
    EXPECT_LE(midi.size(), changed);
    for (size_t i = 18; i < 22; ++i) whole[i] = 0;
    EXPECT_TRUE(std::equal(midi.begin(), midi.end(), whole.begin())) << "not a prefix of the whole output";
  }
}

TEST(TranslateEvents, KeepsLongSilencesAndCapsTheLongestDelta) {
  const struct {
    int timingRecords;  // F8 FF records after a note
    const char* delta;
  } cases[] = {{1000, "BE A0 60"},        // 1,020,000 ticks
               {263172, "FF FF FF 70"},   // 268,435,440 ticks still fit
               {300000, "FF FF FF 7F"}};  // 306,000,000 ticks are capped
  ForEachDelivery([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.timingRecords);
      Bytes stream = Hex("90 3C 40");
      for (int i = 0; i < c.timingRecords; ++i) stream.insert(stream.end(), {0xF8, 0xFF});
      int status = -1;
      Bytes track = TrackAfterOpening(stream + Hex("80 3C 00"), status);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(HexText(track), HexText(Hex("00 90 3C 40") + Hex(c.delta) + Hex("80 3C 00") + kEndOfTrack));
    }
  });
}

TEST(TranslateEvents, StopsInsideARecordKeepingWhatWasWritten) {
  const StreamCase cases[] = {
      {"after a status", "90", ""},
      {"after the first data byte", "90 3C", ""},
      {"after a program change status", "C0", ""},
      {"inside a timing record", "90 3C 40 F8", "00 90 3C 40"},
      {"inside a song position", "F2 10", ""},
      {"inside a song select", "F3", ""},
      {"before the second byte under running status", "90 3C 40 3E", "00 90 3C 40"},
      {"inside a system exclusive", "F0 43 12", "00 F0"},
      {"a system exclusive that never closes", "90 3C 40 F8 02 F0", "00 90 3C 40 08 F0"},
  };
  // The same beyond the first input buffer, where the message is read ahead.
  Bytes longUnclosed = Hex("90 3C 40 F0") + Bytes(300000, 0x22);
  ForEachDelivery([&] {
    for (const StreamCase& c : cases) {
      for (const auto& extra : kWithAndWithoutTrace) {
        SCOPED_TRACE(std::string(c.what) + (extra.empty() ? "" : ", with trace"));
        int status = -1;
        Bytes track = TrackAfterOpening(Hex(c.stream), status, extra);
        EXPECT_EQ(status, 100);
        EXPECT_EQ(StandardOutput(), "Runtime error 100 at 0002:0126.\n");
        EXPECT_EQ(HexText(track), HexText(Hex(c.track)));
      }
    }
    int status = -1;
    Bytes track = TrackAfterOpening(longUnclosed, status);
    EXPECT_EQ(status, 100);
    EXPECT_EQ(HexText(track), "00 90 3C 40 00 F0");
  });
}

// A row of the screen: text from column 1 and text from column 40.
std::string Row(const std::string& left, const std::string& atColumn40 = "") {
  if (atColumn40.empty()) return left;
  return left + std::string(39 - left.size(), ' ') + atColumn40;
}

struct TraceCase {
  const char* what;
  std::string stream;
  std::vector<std::string> bottomRows;  // the last rows of the screen, row 25 last
  std::vector<std::pair<int, int>> waits;  // the cursor at each wait after the prompt
};

TEST(TranslateEvents, TracesEveryRecordAndWaitsAfterEach) {
  const TraceCase cases[] = {
      {"note-on, timing, note-on with 24 ticks pending",
       "90 3C 40 F8 06 90 3E 40",
       {Row("903C40", "00"), Row("", "903C40"), Row("F806"), Row("903E40", "18"), Row("", "903E40"),
        ""},
       {{46, 25}, {5, 25}, {46, 25}}},
      {"running status", "90 3C 40 3E 40",
       {Row("903C40", "00"), Row("", "903C40"), Row("3E40", "00"), Row("", "903E40"), ""},
       {{46, 25}, {46, 25}}},
      {"system exclusive", "F0 7E 7F 09 01 F7",
       {Row("F0", "00"), Row("", "SysEx"), "", ""},
       {{1, 25}}},
      {"song position and a real-time byte", "F2 10 20 FE",
       {Row("F21020"), Row("FE"), ""},
       {{7, 25}, {3, 25}}},
  };
  ForEachDelivery([&] {
    for (const TraceCase& c : cases) {
      SCOPED_TRACE(c.what);
      int status = -1;
      TrackAfterOpening(Hex(c.stream), status, {"/t"});
      EXPECT_EQ(status, 0);
      size_t first = static_cast<size_t>(26) - c.bottomRows.size();
      for (size_t i = 0; i < c.bottomRows.size(); ++i) {
        EXPECT_EQ(MemoryScreenRow(static_cast<int>(first + i)), c.bottomRows[i]) << "row " << first + i;
      }
      std::vector<std::pair<int, int>> waits(MemoryCursorAtReads().begin() + 1, MemoryCursorAtReads().end());
      EXPECT_EQ(waits, c.waits);
    }
  });
}

constexpr int kNotesBehindProbe = 300;
constexpr size_t kBufferEdge = 128 * 1024;  // the first edge of either buffer, as a file offset

// A stream whose record `probe` starts `before` bytes ahead of the first
// edge of the 128 KiB input buffer (file offset 131072), or whose event
// starts that far ahead of the first edge of the output buffer; behind it
// 3E 42 and `notesBehind` times 3E 43.
Bytes StreamWithProbeAtEdge(bool inputEdge, const Bytes& probe, size_t before, int notesBehind = 0) {
  Bytes stream = Hex("90 3C 40");  // a running status for the probes
  if (inputEdge) {
    size_t filler = kBufferEdge - before - 48 - stream.size();
    if (filler % 2 == 1) stream.push_back(0xFE);  // dropped, one byte
    for (size_t i = 0; i < filler / 2; ++i) stream.insert(stream.end(), {0x3C, 0x40});
  } else {
    // The opening and the first note fill 50 bytes; a system-exclusive event
    // of 4 to 7 bytes (00 F0 L and the L bytes of the message) makes the rest
    // a multiple of 4, notes under running status (00 90 3C 40 each) fill it.
    size_t filler = kBufferEdge - before - 50;
    size_t message = 1 + (filler - 4) % 4;
    stream = stream + Hex("F0") + Bytes(message - 1, 0x01) + Hex("F7");
    for (size_t i = 0; i < (filler - 3 - message) / 4; ++i) stream.insert(stream.end(), {0x3C, 0x40});
  }
  Bytes behind = Hex("3E 42");
  for (int i = 0; i < notesBehind; ++i) behind = behind + Hex("3E 43");
  return stream + probe + behind;
}

TEST(TranslateEvents, RecordsAtTheBufferEdgesGiveTheSameBytesBothWays) {
  const struct {
    const char* what;
    const char* probe;
    const char* lastEvents;  // the track's last events, before End of Track
  } probes[] = {
      {"a status record", "91 3E 41", "91 3E 41 00 91 3E 42"},
      {"a running-status record", "3E 41", "90 3E 41 00 90 3E 42"},
      {"a timing record", "F8 05", "14 90 3E 42"},
  };
  ForEachDelivery([&] {
  for (bool inputEdge : {true, false}) {
    for (const auto& probe : probes) {
      for (size_t before : {size_t{2}, size_t{1}, size_t{0}}) {
        SCOPED_TRACE(std::string(probe.what) + " starting " + std::to_string(before) + " bytes before the " +
                     (inputEdge ? "input" : "output") + " buffer's edge");
        Bytes stream = StreamWithProbeAtEdge(inputEdge, Hex(probe.probe), before);
        int status = -1;
        Bytes plain = TrackAfterOpening(stream, status, {"/t"});
        EXPECT_EQ(status, 0);
        ForEachUsualStep([&] {
          Bytes fast = TrackAfterOpening(stream, status);
          EXPECT_EQ(status, 0);
          EXPECT_TRUE(fast == plain) << "the fast path and the record routine differ";
          Bytes tail = Hex(probe.lastEvents) + kEndOfTrack;
          ASSERT_GE(fast.size(), tail.size());
          EXPECT_EQ(HexText(Bytes(fast.end() - static_cast<long>(tail.size()), fast.end())), HexText(tail));
        });
      }
    }
  }
  });
}

// The fast path stops short of both buffers' edges: records starting up to 24
// bytes before either edge, of every size in and out, give the same bytes as
// the record routine. Many notes behind each probe make an event written past
// the output buffer show as bytes lost or changed.
TEST(TranslateEvents, RecordsNearTheBufferEdgesGiveTheSameBytesBothWays) {
  // 2057 timing records of 255 clocks: 2,098,140 ticks, a delta of four bytes.
  std::string longPause;
  for (int i = 0; i < 2057; ++i) longPause += "F8 FF ";
  // Data bytes under a program change: three bytes out for each byte in.
  std::string programs = "C1 05";
  std::string programsWritten = "C1 05";
  for (int i = 0; i < 64; ++i) {
    programs += " 06";
    programsWritten += " 00 C1 06";
  }
  // Status records one after another: three bytes in for each event.
  const std::string statuses = "91 3E 41 92 3E 42 91 3E 43 92 3E 44 91 3E 45 92 3E 46";
  const std::string statusesWritten = "91 3E 41 00 92 3E 42 00 91 3E 43 00 92 3E 44 00 91 3E 45 00 92 3E 46";
  const struct {
    std::string what;
    std::string probe;
    std::string lastEvents;  // the events of the probe and the 3E 42 behind it, from the first delta
    const char* noteBehind;  // how each 3E 43 behind them is written
  } probes[] = {
      {"a status record", "91 3E 41", "00 91 3E 41 00 91 3E 42", "00 91 3E 43"},
      {"a running-status record", "3E 41", "00 90 3E 41 00 90 3E 42", "00 90 3E 43"},
      {"a timing record", "F8 05", "14 90 3E 42", "00 90 3E 43"},
      {"program changes under running status", programs, "00 " + programsWritten + " 00 C1 3E 00 C1 42",
       "00 C1 3E 00 C1 43"},
      {"status records in a row", statuses, "00 " + statusesWritten + " 00 92 3E 42", "00 92 3E 43"},
      {"a seven-byte event after a long pause", longPause + "91 3E 41", "81 80 87 5C 91 3E 41 00 91 3E 42",
       "00 91 3E 43"},
  };
  const size_t befores[] = {24, 16, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  for (bool inputEdge : {true, false}) {
    for (const auto& probe : probes) {
      for (size_t before : befores) {
        SCOPED_TRACE(probe.what + " starting " + std::to_string(before) + " bytes before the " +
                     (inputEdge ? "input" : "output") + " buffer's edge");
        Bytes stream = StreamWithProbeAtEdge(inputEdge, Hex(probe.probe), before, kNotesBehindProbe);
        int status = -1;
        Bytes plain = TrackAfterOpening(stream, status, {"/t"});
        EXPECT_EQ(status, 0);
        Bytes tail = Hex(probe.lastEvents);
        for (int i = 0; i < kNotesBehindProbe; ++i) tail = tail + Hex(probe.noteBehind);
        tail = tail + kEndOfTrack;
        ForEachUsualStep([&] {
          Bytes fast = TrackAfterOpening(stream, status);
          EXPECT_EQ(status, 0);
          EXPECT_TRUE(fast == plain) << "the fast path and the record routine differ";
          ASSERT_GE(fast.size(), tail.size());
          EXPECT_EQ(HexText(Bytes(fast.end() - static_cast<long>(tail.size()), fast.end())), HexText(tail));
          if (!inputEdge) {
            EXPECT_EQ(UsualOpening().size() + fast.size() - tail.size(), kBufferEdge - before)
                << "the probe's first event starts that far ahead of the output buffer's edge";
          }
        });
      }
    }
  }
}

TEST(TranslateEvents, WithoutTraceShowsNothingAndDoesNotWait) {
  int status = -1;
  TrackAfterOpening(Hex("90 3C 40"), status);
  const int dialogueWrites = MemoryConsoleWrites();
  Bytes many;
  for (int i = 0; i < 1000; ++i) many = many + Hex("90 3C 40 F8 06 F0 7E 7F 09 01 F7 80 3C 00");
  TrackAfterOpening(many, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(MemoryConsoleWrites(), dialogueWrites);  // nothing per event
  EXPECT_EQ(MemoryScreenRow(24), "Tempo=120");
  EXPECT_EQ(MemoryScreenRow(25), "");
  EXPECT_EQ(MemoryCursorAtReads().size(), 1u);  // the copyright prompt only
  EXPECT_EQ(MemoryCursorColumn(), 40);            // left where the last event would show
  EXPECT_EQ(MemoryCursorRow(), 25);
}

}  // namespace
