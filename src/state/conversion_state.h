// The one record that holds everything a run knows, field by field grouped by
// the code that fills it, and the length-counted text type it uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_file.h"

constexpr size_t kTextLimit = 255;

// A length-counted text of at most 255 bytes of any value.
struct TextString {
  uint8_t length;
  char chars[kTextLimit];  // chars[0] is character 1; bytes past `length` are not text
};

// Stores `text` into `target`, cut at 255 bytes.
void StoreText(TextString& target, const char* text, size_t length);
void StoreText(TextString& target, const char* text);

// lastChannel before the first channel status byte.
constexpr uint8_t kNoChannel = 255;

struct ConversionState {
  // Run control
  std::string inputName;       // the recording; ends in ".REC" once formed
  std::string outputName;      // the MIDI file; ends in ".MID" once formed
  TextString lastArgument;     // the last command-line argument; "/t" switches trace on
  TextString copyrightText;    // the line typed at the "Copyright:" prompt
  ByteFile inputFile;          // the recording, read forwards only
  ByteFile outputFile;         // the MIDI file, written forwards plus one seek

  // Recording header
  int32_t tempo;               // beats per minute for the Set Tempo event
  TextString tempoText;        // the header's tempo as text, used below tempo 20
  TextString titleText;        // the recording's title

  // Event translation
  bool noteSeen;               // a note-off or note-on status has been read
  uint8_t lastChannel;         // channel of the latest channel status; 255 for none yet
  uint8_t channelStatus[16];   // latest channel status byte of each channel; 0 for none
  std::vector<uint8_t> sysexBuffer;  // a message from a pipe, held whole: the bytes after F0, F7 included
  uint8_t dataCount;           // data bytes (0, 1 or 2) of the current record's channel event
  uint8_t status;              // the current record's status (possibly by running status)
  uint8_t data1;               // the current record's first data byte
  uint8_t data2;               // the current record's second data byte, when it has one
  bool steadyTiming;           // the latest look found the timing records at steady distances
  int64_t nextPatternLook;     // the input offset from which the fast path looks again

  // MIDI file
  int64_t trackLength;         // bytes after the track length field, once the track is finished
  int64_t pendingTicks;        // delay the next delta time carries
  int32_t microsPerQuarter;    // for the Set Tempo event
};

extern ConversionState state;

// Every field zero or empty, lastChannel 255, both files closed.
void ResetConversionState();
