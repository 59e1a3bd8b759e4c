// The run sequence and the small routines of run control that the other
// parts of the program share: the trace switch and the hexadecimal echo.
#pragma once

#include <cstdint>
#include <string>

#include "run/conversion_state.h"

// Exit status of every stop the program decides because something is wrong.
constexpr int kStoppedStatus = 1;

// The whole run: arguments, names, dialogue, conversion. Ends the process.
[[noreturn]] void RunConversion(int argc, char** argv);

// True when `name` is a file that can be opened for reading (not a directory).
bool FileExists(const std::string& name);

// Erases an existing file of that name, then creates it empty as the output file.
void CreateOutputFile(const std::string& name);

// Trace is on exactly while the last argument is "/t".
inline bool TraceOn() {
  return state.lastArgument.length == 2 && state.lastArgument.chars[0] == '/' &&
         state.lastArgument.chars[1] == 't';
}

void ShowHexByte(uint8_t byte);

// In trace mode shows `byte` as two upper-case hexadecimal digits at the cursor.
inline void WriteHexByte(uint8_t byte) {
  if (TraceOn()) ShowHexByte(byte);
}

// Writes a message and a line end and ends the run with status 1: the stops
// the program decides because something is wrong.
[[noreturn]] void StopWithMessage(const char* message);
