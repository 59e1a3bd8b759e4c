// The run's state record and its reset.
#include "state/conversion_state.h"

#include <cstring>

// Holds the run's single shared record, which RunConversion resets before it reads the command
// line; the later steps then fill and read it.
ConversionState state;

namespace {
constexpr size_t kUsualSysexLength = 256;
}  // namespace

void StoreText(TextString& target, const char* text, size_t length) {
  // Keeps the copy inside chars and the count within its one byte: 300 bytes are stored as the
  // first 255.
  if (length > kTextLimit) length = kTextLimit;
  std::memcpy(target.chars, text, length);
  target.length = static_cast<uint8_t>(length);
}

void StoreText(TextString& target, const char* text) { StoreText(target, text, std::strlen(text)); }

void ResetConversionState() {
  state.inputName.clear();
  state.outputName.clear();
  state.lastArgument = {};
  state.copyrightText = {};
  ResetByteFile(state.inputFile);
  ResetByteFile(state.outputFile);
  state.tempo = 0;
  state.tempoText = {};
  state.titleText = {};
  state.noteSeen = false;
  // Zero would mean the first channel, so "none yet" needs a value outside 0 to 15.
  state.lastChannel = kNoChannel;
  std::memset(state.channelStatus, 0, sizeof state.channelStatus);
  state.sysexBuffer.clear();
  state.sysexBuffer.reserve(kUsualSysexLength);
  state.dataCount = 0;
  state.steadyTiming = false;
  state.nextPatternLook = 0;
  state.status = 0;
  state.data1 = 0;
  state.data2 = 0;
  state.trackLength = 0;
  state.pendingTicks = 0;
  state.microsPerQuarter = 0;
}
