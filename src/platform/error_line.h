// Lines for people on standard error, "tapemill: " and what happened, written
// beside the console's fixed messages and the runtime-error line. A name in a
// line shows control characters and invalid bytes as "?", as the console
// shows names, so a line can never send a control sequence to a terminal.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kErrorLineLimit = 8192;  // longer lines are cut

struct ErrorLine {
  char text[kErrorLineLimit];
  size_t length;
};

// Starts `line` with "tapemill: ".
void StartErrorLine(ErrorLine& line);
void AddText(ErrorLine& line, const char* text);
void AddName(ErrorLine& line, const char* name);
void AddNumber(ErrorLine& line, int64_t number);
// The host's words for `hostError`.
void AddHostErrorText(ErrorLine& line, int hostError);

// Writes the line and a line end to standard error. A failure to write it is
// not reported: it must not change what the run writes or its status.
void SendErrorLine(ErrorLine& line);
