// Run control that every part of the conversion shares: the trace switch, the
// hexadecimal echo of bytes, and the stops the program decides itself. Reads
// the state record and writes to the console; knows nothing of the run's steps.
#pragma once

#include <cstdint>

#include "state/conversion_state.h"

// Exit status of every stop the program decides because something is wrong.
constexpr int kStoppedStatus = 1;

// Trace is on exactly while the last argument is "/t".
inline bool TraceOn() {
  return state.lastArgument.length == 2 && state.lastArgument.chars[0] == '/' &&
         state.lastArgument.chars[1] == 't';
}

// Shows `byte` as two upper-case hexadecimal digits at the cursor.
void ShowHexByte(uint8_t byte);

// In trace mode shows `byte` as two upper-case hexadecimal digits at the cursor.
inline void WriteHexByte(uint8_t byte) {
  if (TraceOn()) ShowHexByte(byte);
}

// Writes `message` and a line end to the console and ends the run with
// status 1: the stops the program decides because something is wrong.
[[noreturn]] void StopWithMessage(const char* message);

struct ErrorLine;
// The same, after writing `explanation` (see error_line.h) to standard error.
[[noreturn]] void StopWithMessage(const char* message, ErrorLine& explanation);

// "Bad Input File Name !" or "Bad Output File Name !" (`output`) for the name
// as `typed`, explained on standard error.
[[noreturn]] void StopForBadName(bool output, const char* typed);

// "Input File not exists !" for the recording `name`, with the reason the
// existence test met (LastHostError) on standard error.
[[noreturn]] void StopForMissingInput(const char* name);

// Writes "tapemill: NAME: warning: " and `warning` to standard error.
void WarnAbout(const char* name, const char* warning);
