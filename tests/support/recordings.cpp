// Test helpers for recordings and MIDI files (see recordings.h).
#include "recordings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "memory_console.h"
#include "test_process.h"

// Turns hex text and header fields into byte vectors, and runs the program on them through real
// files. ConvertRecording writes a recording into a ScratchFolder, runs the program with the
// memory console and reads back what it wrote. ScratchFolder changes the working folder of the
// whole process, so when two overlap they must be destroyed in the reverse order of their making.
Bytes Hex(const std::string& pairs) {
  Bytes bytes;
  std::string digits;
  for (char c : pairs) {
    if (c == ' ' || c == '\n') continue;
    digits += c;
    if (digits.size() == 2) {
      bytes.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
      digits.clear();
    }
  }
  // Digits pair up across blanks, so "4 D" gives 4D; only an odd number of digits in all leaves
  // one over here.
  if (!digits.empty()) throw std::invalid_argument("odd hex digits: " + pairs);
  return bytes;
}

std::string HexText(const Bytes& bytes) {
  std::string text;
  char pair[4];
  for (uint8_t byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02X ", byte);
    text += pair;
  }
  // Drops the blank after the last pair; no bytes give an empty text, on which pop_back is not
  // allowed.
  if (!text.empty()) text.pop_back();
  return text;
}

std::string RuntimeErrorLine(int code, const char* at) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %s.\n", code, at);
  return line;
}

Bytes operator+(Bytes left, const Bytes& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

Bytes Header(uint8_t tempoByte, const std::string& tempoField, const std::string& titleField) {
  Bytes header = {tempoByte};
  std::string tempo = tempoField;
  std::string title = titleField;
  // resize cuts as well as pads, so a longer field loses its end and the header stays 1 + 4 + 43 =
  // 48 bytes.
  tempo.resize(4, '\0');
  title.resize(43, '\0');
  header.insert(header.end(), tempo.begin(), tempo.end());
  header.insert(header.end(), title.begin(), title.end());
  return header;
}

Bytes UsualHeader() { return Header(120, "", "T\x9B"); }

Bytes UsualOpening() {
  // The literals join without a blank between them, which Hex does not need. Tempo 120 gives
  // 60,000,000 / 120 = 500,000, or 07 A1 20.
  return Hex(
      "4D 54 68 64 00 00 00 06 00 00 00 01 00 60"  // MThd, format 0, one track, 96
      "4D 54 72 6B 00 00 00 00"                    // MTrk, length not yet patched
      "00 FF 03 01 54"                             // title T
      "00 FF 02 00"                                // empty copyright
      "00 FF 58 04 04 02 18 08"                    // 4/4
      "00 FF 51 03 07 A1 20");                     // 500,000 us a quarter
}

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::random_device seed;
  for (;;) {
    fs::path root = fs::temp_directory_path() / ("tapemill-test-" + std::to_string(seed()));
    // False means the folder already exists, perhaps from another run, so another number is drawn;
    // other failures throw.
    if (fs::create_directory(root)) {
      root_ = root.string();
      break;
    }
  }
  previousFolder_ = fs::current_path().string();
  fs::current_path(root_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Leaves the folder before removing it, as a host may refuse to remove a working folder. The
  // error_code forms keep the destructor from throwing.
  fs::current_path(previousFolder_, ignored);
  fs::remove_all(root_, ignored);
}

std::string ScratchFolder::Path(const std::string& name) const { return (fs::path(root_) / name).string(); }

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as no bytes, so a conversion without output leaves `midi`
  // empty.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool PathExists(const std::string& path) { return fs::exists(fs::u8path(path)); }

void MakeFolder(const std::string& path) { fs::create_directory(fs::u8path(path)); }

int ConvertRecording(const ScratchFolder& folder, const Bytes& recording, Bytes& midi,
                     const std::vector<std::string>& extraArguments) {
  WriteFile(folder.Path("SONG.REC"), recording);
  MemoryConsoleReset(1, 25);
  MemoryConsoleType("\r");
  // The program gets the name without its extension, though the file on disk is SONG.REC.
  std::vector<std::string> arguments = {folder.Path("SONG")};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  int status = RunProgram(arguments);
  midi = ReadFile(folder.Path("SONG.MID"));
  return status;
}

const char* UsualStepName(UsualStep step) {
  switch (step) {
    case UsualStep::ByTiming: return "the step picked by the timing";
    case UsualStep::Branching: return "the branching step";
    case UsualStep::TwoByte: return "the two-byte step";
  }
  return "";
}
