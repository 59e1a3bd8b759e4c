// The recording's 48-byte header: the tempo and the title.
//
//   offset 0   1 byte   tempo in beats per minute, used when 20 or more
//   offset 1   4 bytes  tempo as decimal text closed by 9B, used below 20
//   offset 5  43 bytes  title closed by 9B
//   offset 48           the recorded stream
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the header into tempo, tempoText and titleText and shows "Tempo=".
// A recording shorter than 48 bytes stops the run (read past the end).
void ReadRecordingHeader();

// The integer value of a tempo text: leading spaces, an optional sign, then
// decimal digits or "$" and hexadecimal digits. Anything else, an empty text
// or a value outside 32 bits gives 0.
int32_t TempoTextValue(const char* text, size_t length);
