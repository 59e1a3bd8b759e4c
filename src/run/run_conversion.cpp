// Run control: the command line, the names, the dialogue and the fixed order
// of the conversion's steps. Owns the names, the last argument, the copyright
// text and the two files of the state record.
#include "run/run_conversion.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/line_editor.h"
#include "console/utf8.h"
#include "midifile/midi_writer.h"
#include "platform/byte_file.h"
#include "platform/console.h"
#include "platform/error_line.h"
#include "platform/failure.h"
#include "platform/host_files.h"
#include "platform/process.h"
#include "recording/event_translation.h"
#include "recording/recording_header.h"
#include "run/command_line.h"
#include "run/file_names.h"
#include "state/run_control.h"

namespace {

void WriteLine(const std::string& text) {
  ConsoleWrite(text.data(), text.size());
  ConsoleWriteLineEnd();
}

constexpr char kHelp[] =
    "Usage: tapemill filein[.REC] [fileout[.MID]] [/t]\n"
    "   or: tapemill [OPTION]... [--] filein[.REC] [fileout[.MID] | folder/] [/t]\n"
    "\n"
    "Converts a MIDI recorder's recording (filein.REC, or filein.rec when there is\n"
    "no filein.REC) into a Standard MIDI File (filein.MID, fileout.MID, or\n"
    "folder/filein.MID): format 0, one track, 96 ticks per quarter note.\n"
    "Asks for a copyright line, shows the tempo, converts.\n"
    "\n"
    "  -c, --copyright=TEXT  the copyright line: no question, also at a terminal\n"
    "  -t, --trace           show every record in hexadecimal and wait for Enter\n"
    "                        after each; /t as the last name does the same\n"
    "  -h, --help            show this text (so does /? alone)\n"
    "  -V, --version         show the name and version\n"
    "  --                    end the options: a name that starts with \"-\" follows\n"
    "\n"
    "One recording per run: names after the output name are ignored.\n"
    "\n"
    "Exit status: 0 when the MIDI file was written; 1 for a stop the program\n"
    "decides (no or bad name, missing recording, tempo too slow, a wrong option);\n"
    "255 after Ctrl-C; otherwise the code of a failed file or console operation,\n"
    "shown as \"Runtime error NNN at SSSS:OOOO.\"\n";
constexpr char kVersion[] = "tapemill " TAPEMILL_VERSION "\n";

// Writes `text` to standard output and ends the run.
[[noreturn]] void ShowAndEnd(const char* text) {
  const int code = WriteStandardOutput(text, std::strlen(text));
  if (code != 0) FailRun(code, FailStep::StandardOutput);
  EndRun(0);
}

// Erases whatever stands under that name (a file, or a link in place of one,
// never what the link points to), then creates the output file new and empty.
void CreateOutputFile(const std::string& name) {
  if (HostNameTaken(name.c_str())) EraseFileByName(name.c_str(), FailStep::EraseOutput);
  CreateByteFile(state.outputFile, name.c_str(), FailStep::CreateOutput);
}

// A line for people on standard error, after the program's name; `text`
// shows its names already as the console shows them.
void Tell(const std::string& text) {
  static ErrorLine line;
  StartErrorLine(line);
  AddText(line, text.c_str());
  SendErrorLine(line);
}

void TellWhereHelpIs() {
  constexpr char kPointer[] = "Try 'tapemill --help' for more information.\n";
  WriteStandardError(kPointer, sizeof kPointer - 1);
}

// The stops of a command line that gives no recording or a wrong option:
// the usage line stays the console's; standard error says where to look.
[[noreturn]] void StopWithUsage() {
  ConsoleWriteText("TAPEMILL filein[.REC]");
  ConsoleWriteLineEnd();
  TellWhereHelpIs();
  EndRun(kStoppedStatus);
}

[[noreturn]] void RefuseCommandLine(const std::string& refusal) {
  Tell(refusal);
  TellWhereHelpIs();
  EndRun(kStoppedStatus);
}

// The recording of base name `base`: base + ".REC", or when nothing has that
// name, the same base with the extension in lower case (as copies from old
// media have it) or as typed (`typedExtension`), when one of those exists.
std::string RecordingName(const std::string& base, const std::string& typedExtension) {
  const std::string usual = base + ".REC";
  if (HostNameExists(usual.c_str())) return usual;
  for (const std::string& other : LowerCaseRecordingNames(base, typedExtension)) {
    if (HostNameExists(other.c_str())) return other;
  }
  return usual;
}

// The output name from the second operand: a folder's name takes the
// recording's base name; otherwise its extension gives way to ".MID".
void FormOutputName(const std::string& argument, const std::string& inputBase) {
  if (NamesFolder(argument)) {
    state.outputName = argument + FileNamePart(inputBase) + ".MID";
    return;
  }
  state.outputName = argument;
  if (argument.empty() || !CutAtExtension(state.outputName)) StopForBadName(true, argument.c_str());
  state.outputName += ".MID";
  if (HostNamesDevice(state.outputName.c_str())) StopForBadName(true, argument.c_str());  // CON, NUL, ...
}

// Warnings on standard error for names a run does not convert: a recording
// in the output's place (as "tapemill *.REC" gives) and names beyond the
// output's, other than a last "/t".
void WarnOfUnusedNames(const std::vector<const char*>& operands) {
  if (operands.size() >= 2 && HasRecordingExtension(operands[1]) && HostCanOpenForReading(operands[1])) {
    Tell(ShownText(operands[1]) + " names a recording; it is taken as the output name, " +
         ShownText(state.outputName));
  }
  size_t ignored = operands.size() > 2 ? operands.size() - 2 : 0;
  if (ignored > 0 && std::strcmp(operands.back(), "/t") == 0) --ignored;
  if (ignored == 0) return;
  Tell(std::to_string(ignored) + (ignored == 1 ? " argument" : " arguments") +
       " ignored: one recording per run; see \"Converting many recordings\" in the manual");
}

// The copyright line: the one given with -c, shown as if it had been typed,
// or the one typed at the prompt.
void TakeCopyright(const char* given) {
  ConsoleWriteText("Copyright:");
  char line[kLineInputLimit];
  if (given == nullptr) {
    StoreText(state.copyrightText, line, ConsoleReadLine(line));
    return;
  }
  const size_t length = TakeGivenLine(given, std::strlen(given), line);
  ConsoleWrite(line, length);
  ConsoleWriteLineEnd();
  StoreText(state.copyrightText, line, length);
}

}  // namespace

void RunConversion(int argc, char** argv) {
  StartProcess();
  ResetConversionState();
  const CommandLine command = ReadCommandLine(argc, argv);
  if (command.action == CommandAction::Refuse) RefuseCommandLine(command.refusal);
  if (command.action == CommandAction::ShowHelp) ShowAndEnd(kHelp);
  if (command.action == CommandAction::ShowVersion) ShowAndEnd(kVersion);
  const std::vector<const char*>& operands = command.operands;
  // A given copyright line without trace leaves no key to read.
  consoleReadsNoKeys = command.copyright != nullptr && !command.trace &&
                       (operands.empty() || std::strcmp(operands.back(), "/t") != 0);
  if (operands.empty()) StopWithUsage();

  std::string base = operands[0];
  if (!CutAtExtension(base)) StopForBadName(false, operands[0]);
  state.inputName = RecordingName(base, operands[0] + base.size());
  state.outputName = base + ".MID";
  WriteLine(ShownText(state.inputName) + " => " + ShownText(state.outputName));

  if (operands.size() >= 2 && std::strcmp(operands[1], "/t") != 0) FormOutputName(operands[1], base);
  WarnOfUnusedNames(operands);
  if (!HostCanOpenForReading(state.inputName.c_str())) StopForMissingInput(state.inputName.c_str());

  TakeCopyright(command.copyright);
  // Trace is on while the last argument is "/t"; -t gives that last argument.
  StoreText(state.lastArgument, command.trace ? "/t" : operands.back());

  OpenByteFile(state.inputFile, state.inputName.c_str(), FailStep::OpenInput);
  ReadRecordingHeader();
  CreateOutputFile(state.outputName);
  // The trace shows each record as it goes: a write failure must stop it at
  // the record whose bytes filled the buffer, so its writes are made at once.
  if (!TraceOn()) WriteBehind(state.outputFile);
  WriteFileStart();
  WriteOpeningEvents();
  TranslateEvents();
  FinishTrack();
  EndRun(0);
}
