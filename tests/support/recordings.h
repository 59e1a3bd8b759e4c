// Building recordings and reading MIDI files back, for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/buffered_records.h"

using Bytes = std::vector<uint8_t>;

// "4D 54 68 64" -> bytes; blanks and line ends between the pairs are ignored.
Bytes Hex(const std::string& pairs);
std::string HexText(const Bytes& bytes);
// "Runtime error NNN at SSSS:OOOO." and its line end.
std::string RuntimeErrorLine(int code, const char* at);
Bytes operator+(Bytes left, const Bytes& right);

// A 48-byte header with this tempo byte, tempo text field and title field;
// the fields are padded with 00 to 4 and 43 bytes.
Bytes Header(uint8_t tempoByte, const std::string& tempoField, const std::string& titleField);
// The usual header: tempo 120, title "T" closed by 9B.
Bytes UsualHeader();
// The MIDI file start and opening events the usual header gives with an
// empty copyright, the track length field still 00 00 00 00.
Bytes UsualOpening();

// A fresh folder that is the working folder while the test lasts, removed
// with its files when the test ends.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string Path(const std::string& name) const;

 private:
  std::string root_;
  std::string previousFolder_;
};

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
bool PathExists(const std::string& path);
void MakeFolder(const std::string& path);

// Converts `recording` (written as SONG.REC in `folder`) with the memory
// console, Enter typed at the prompt; returns the exit status and fills `midi`.
int ConvertRecording(const ScratchFolder& folder, const Bytes& recording, Bytes& midi,
                     const std::vector<std::string>& extraArguments = {});

// The usual loop's two steps, each made to take every record it can for as
// long as it is in scope; then the loop picks by the recording's timing.
inline constexpr UsualStep kUsualSteps[] = {UsualStep::Branching, UsualStep::TwoByte};
const char* UsualStepName(UsualStep step);
struct UsualStepChosen {
  explicit UsualStepChosen(UsualStep step) { ChooseUsualStep(step); }
  ~UsualStepChosen() { ChooseUsualStep(UsualStep::ByTiming); }
  UsualStepChosen(const UsualStepChosen&) = delete;
  UsualStepChosen& operator=(const UsualStepChosen&) = delete;
};
