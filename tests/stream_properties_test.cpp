// Properties over whole recordings: the run with trace (every record the file
// way) writes the same bytes as the run without (records straight from the
// buffers), however the reads deliver the recording, and a recording cut
// anywhere stops cleanly with a prefix of what the whole recording gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "memory_console.h"
#include "recordings.h"
#include "test_host.h"
#include "test_process.h"

namespace {

// A stream of records of every kind, with some damage: stray data, high bytes
// in data positions, long and unclosed messages are all likely.
Bytes RandomStream(unsigned seed, size_t size) {
  std::mt19937 random(seed);
  auto below = [&](unsigned limit) { return static_cast<uint8_t>(random() % limit); };
  Bytes stream;
  while (stream.size() < size) {
    switch (below(12)) {
      case 0: case 1: case 2: stream.insert(stream.end(), {static_cast<uint8_t>(0x90 | below(16)), below(128), below(128)}); break;
      case 3: case 4: stream.insert(stream.end(), {below(128), below(128)}); break;
      case 5: case 6: stream.insert(stream.end(), {0xF8, static_cast<uint8_t>(1 + below(255))}); break;
      case 7: stream.insert(stream.end(), {static_cast<uint8_t>(0x80 + below(0x70)), below(255)}); break;
      case 8: stream.push_back(static_cast<uint8_t>(0xF1 + below(15))); break;
      case 9: {
        stream.push_back(0xF0);
        size_t length = below(4) == 0 ? 300 + random() % 3000 : below(20);
        for (size_t i = 0; i < length; ++i) stream.push_back(below(128));
        stream.push_back(0xF7);
        break;
      }
      case 10: stream.push_back(below(255)); break;
      default: stream.insert(stream.end(), {0xE0, 0x00, below(128)}); break;
    }
  }
  if (below(2) == 0) stream.insert(stream.end(), {0xF8, 0x00, 0x90, 0x3C});
  return stream;
}

struct Outcome {
  int status;
  Bytes midi;
};

Outcome Convert(const Bytes& recording, bool trace) {
  ScratchFolder folder;
  Outcome outcome;
  std::vector<std::string> extra;
  if (trace) extra.push_back("/t");
  outcome.status = ConvertRecording(folder, recording, outcome.midi, extra);
  return outcome;
}

TEST(StreamProperties, TraceAndNoTraceWriteTheSameBytes) {
  // Sizes beyond the file buffers, so that records cross their edges.
  const size_t sizes[] = {1000, 20000, 300000, 700000};
  for (unsigned seed = 1; seed <= 8; ++seed) {
    Bytes recording = UsualHeader() + RandomStream(seed, sizes[seed % 4]);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(recording.size()) + " bytes");
    Outcome fast = Convert(recording, false);
    for (const Delivery& delivery : kDeliveries) {
      SCOPED_TRACE(delivery.what);
      DeliveredAs as(delivery);
      Outcome traced = Convert(recording, true);
      EXPECT_EQ(traced.status, fast.status);
      EXPECT_TRUE(traced.midi == fast.midi) << "outputs differ with trace";
      for (UsualStep step : kUsualSteps) {
        SCOPED_TRACE(UsualStepName(step));
        UsualStepChosen chosen(step);
        Outcome other = Convert(recording, false);
        EXPECT_EQ(other.status, fast.status);
        EXPECT_TRUE(other.midi == fast.midi) << "outputs differ";
      }
    }
  }
}

TEST(StreamProperties, ACutRecordingStopsWithAPrefixOfTheWholeOutput) {
  Bytes recording = ReadFile(TAPEMILL_EXAMPLE);
  ASSERT_GT(recording.size(), 48u);
  Outcome whole = Convert(recording, false);
  ASSERT_EQ(whole.status, 0);
  Bytes unpatched = whole.midi;
  for (size_t i = 18; i < 22; ++i) unpatched[i] = 0;

  for (const Delivery& delivery : kDeliveries) {
  SCOPED_TRACE(delivery.what);
  DeliveredAs as(delivery);
  for (size_t cut = 0; cut < recording.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    Outcome part = Convert(Bytes(recording.begin(), recording.begin() + static_cast<long>(cut)), false);
    ASSERT_TRUE(part.status == 100 || part.status == 0) << part.status;
    if (cut < 48) {
      EXPECT_EQ(part.status, 100);
      EXPECT_TRUE(part.midi.empty());
    } else if (part.status == 0) {
      // A cut at a record boundary: a complete file of the records before it.
      uint32_t length = static_cast<uint32_t>(part.midi[18] << 24 | part.midi[19] << 16 |
                                              part.midi[20] << 8 | part.midi[21]);
      EXPECT_EQ(length, part.midi.size() - 22);
      EXPECT_EQ(HexText(Bytes(part.midi.end() - 4, part.midi.end())), "00 FF 2F 00");
      Bytes events(part.midi.begin() + 22, part.midi.end() - 4);
      EXPECT_TRUE(std::search(unpatched.begin(), unpatched.end(), events.begin(), events.end()) ==
                  unpatched.begin() + 22);
    } else {
      ASSERT_LE(part.midi.size(), unpatched.size());
      EXPECT_TRUE(std::equal(part.midi.begin(), part.midi.end(), unpatched.begin()));
    }
  }
  }
}

}  // namespace
