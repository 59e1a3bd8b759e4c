// Run control: the command line, the names, the dialogue and the fixed order
// of the conversion's steps. Owns the names, the last argument, the copyright
// text and the two files of the state record.
#include "run/run_conversion.h"

#include <cstring>

#include "midifile/midi_writer.h"
#include "platform/byte_file.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/host_files.h"
#include "platform/process.h"
#include "recording/event_translation.h"
#include "recording/recording_header.h"
#include "run/file_names.h"
#include "run/run_control.h"

namespace {

void WriteLine(const std::string& text) {
  ConsoleWrite(text.data(), text.size());
  ConsoleWriteLineEnd();
}

constexpr char kHelp[] =
    "Usage: tapemill filein[.REC] [fileout[.MID]] [/t]\n"
    "\n"
    "Converts a MIDI recorder's recording (filein.REC) into a Standard MIDI File\n"
    "(filein.MID, or fileout.MID): format 0, one track, 96 ticks per quarter note.\n"
    "Asks for a copyright line, shows the tempo, converts.\n"
    "\n"
    "  /t         as the last argument: show every record in hexadecimal and\n"
    "             wait for Enter after each\n"
    "  --help     show this text\n"
    "  --version  show the name and version\n"
    "\n"
    "Exit status: 0 when the MIDI file was written; 1 for a stop the program\n"
    "decides (no or bad name, missing recording, tempo too slow); 255 after\n"
    "Ctrl-C; otherwise the code of a failed file or console operation, shown as\n"
    "\"Runtime error NNN at SSSS:OOOO.\"\n";
constexpr char kVersion[] = "tapemill " TAPEMILL_VERSION "\n";

// Writes `text` to standard output and ends the run.
[[noreturn]] void ShowAndEnd(const char* text) {
  const int code = WriteStandardOutput(text, std::strlen(text));
  if (code != 0) FailRun(code, FailStep::StandardOutput);
  EndRun(0);
}

// True when `name` is a file that can be opened for reading (not a directory);
// when false, LastHostError() tells why.
bool FileExists(const std::string& name) { return CanOpenForReading(name.c_str()); }

// Erases whatever stands under that name (a file, or a link in place of one,
// never what the link points to), then creates the output file new and empty.
void CreateOutputFile(const std::string& name) {
  if (HostNameTaken(name.c_str())) EraseFileByName(name.c_str(), FailStep::EraseOutput);
  CreateByteFile(state.outputFile, name.c_str(), FailStep::CreateOutput);
}

}  // namespace

void RunConversion(int argc, char** argv) {
  StartProcess();
  ResetConversionState();
  if (argc < 2) StopWithMessage("TAPEMILL filein[.REC]");
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) ShowAndEnd(kHelp);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) ShowAndEnd(kVersion);

  state.inputName = argv[1];
  if (!CutAtExtension(state.inputName)) StopForBadName(false, argv[1]);
  state.outputName = state.inputName + ".MID";
  state.inputName += ".REC";
  WriteLine(state.inputName + " => " + state.outputName);

  if (argc >= 3 && std::strcmp(argv[2], "/t") != 0) {
    state.outputName = argv[2];
    if (!CutAtExtension(state.outputName)) StopForBadName(true, argv[2]);
    state.outputName += ".MID";
  }
  if (!FileExists(state.inputName)) StopForMissingInput(state.inputName.c_str());

  ConsoleWriteText("Copyright:");
  char line[kLineInputLimit];
  StoreText(state.copyrightText, line, ConsoleReadLine(line));
  StoreText(state.lastArgument, argv[argc - 1]);

  OpenByteFile(state.inputFile, state.inputName.c_str(), FailStep::OpenInput);
  ReadRecordingHeader();
  CreateOutputFile(state.outputName);
  WriteFileStart();
  WriteOpeningEvents();
  TranslateEvents();
  FinishTrack();
  EndRun(0);
}
