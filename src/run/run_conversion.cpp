// Run control: the command line, the names, the dialogue and the fixed order
// of the conversion's steps. Owns the names, the last argument, the copyright
// text and the two files of the state record.
#include "run/run_conversion.h"

#include <cstring>

#include "midifile/midi_writer.h"
#include "platform/byte_file.h"
#include "platform/console.h"
#include "platform/failure.h"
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

// True when `name` is a file that can be opened for reading (not a directory).
bool FileExists(const std::string& name) { return CanOpenForReading(name.c_str()); }

// Erases an existing file of that name, then creates it empty as the output file.
void CreateOutputFile(const std::string& name) {
  if (FileExists(name)) EraseFileByName(name.c_str(), FailStep::EraseOutput);
  CreateByteFile(state.outputFile, name.c_str(), FailStep::CreateOutput);
}

}  // namespace

void RunConversion(int argc, char** argv) {
  StartProcess();
  ResetConversionState();
  if (argc < 2) StopWithMessage("TAPEMILL filein[.REC]");

  state.inputName = argv[1];
  if (!CutAtExtension(state.inputName)) StopWithMessage("Bad Input File Name !");
  state.outputName = state.inputName + ".MID";
  state.inputName += ".REC";
  WriteLine(state.inputName + " => " + state.outputName);

  if (argc >= 3 && std::strcmp(argv[2], "/t") != 0) {
    state.outputName = argv[2];
    if (!CutAtExtension(state.outputName)) StopWithMessage("Bad Output File Name !");
    state.outputName += ".MID";
  }
  if (!FileExists(state.inputName)) StopWithMessage("Input File not exists !");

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
