// Failure reporting: the location table and the routines that end the run.
// Both first write the bytes still buffered for the output file, so that a
// stop never loses what was written before it.
#include "platform/failure.h"

#include <cstdio>
#include <cstring>

#include "platform/byte_file.h"
#include "platform/console.h"
#include "platform/error_line.h"
#include "platform/host_files.h"
#include "platform/process.h"
#include "platform/stop_requests.h"

namespace {

struct StepLocation {
  FailStep step;
  FailLocation location;
};

constexpr StepLocation kLocations[] = {
    {FailStep::OpenInput, {0x0001, 0x0040}},    {FailStep::ReadHeader, {0x0002, 0x0018}},
    {FailStep::ReadEvent, {0x0002, 0x0126}},    {FailStep::CloseInput, {0x0001, 0x0062}},
    {FailStep::EraseOutput, {0x0001, 0x00A4}},  {FailStep::CreateOutput, {0x0001, 0x00C8}},
    {FailStep::WriteOutput, {0x0003, 0x0010}},  {FailStep::SeekOutput, {0x0003, 0x01B2}},
    {FailStep::CloseOutput, {0x0003, 0x01E6}},  {FailStep::ConsoleWrite, {0x0004, 0x0020}},
    {FailStep::ConsoleRead, {0x0004, 0x0090}},  {FailStep::SeekInput, {0x0002, 0x0180}},
    {FailStep::HoldMessage, {0x0002, 0x01A8}},  {FailStep::StandardOutput, {0x0001, 0x0010}},
    {FailStep::CopyMessage, {0x0002, 0x01D4}},
};

// What each step was doing, for the failure's line, and which file it meets.
enum class Subject : uint8_t { Input, Output, Console, Other };
struct StepWords {
  FailStep step;
  Subject subject;
  const char* doing;  // followed by the file's name, if any
};

constexpr StepWords kStepWords[] = {
    {FailStep::OpenInput, Subject::Input, "cannot open "},
    {FailStep::ReadHeader, Subject::Input, "cannot read "},
    {FailStep::ReadEvent, Subject::Input, "cannot read "},
    {FailStep::SeekInput, Subject::Input, "cannot go back in "},
    {FailStep::CloseInput, Subject::Input, "cannot close "},
    {FailStep::HoldMessage, Subject::Input, "out of memory holding a system-exclusive message read from "},
    {FailStep::CopyMessage, Subject::Input, "cannot copy a system-exclusive message from "},
    {FailStep::EraseOutput, Subject::Output, "cannot replace "},
    {FailStep::CreateOutput, Subject::Output, "cannot create "},
    {FailStep::WriteOutput, Subject::Output, "cannot write "},
    {FailStep::SeekOutput, Subject::Output, "cannot go back in "},
    {FailStep::CloseOutput, Subject::Output, "cannot close "},
    {FailStep::ConsoleWrite, Subject::Console, "cannot write to "},
    {FailStep::ConsoleRead, Subject::Console, "cannot read from "},
    {FailStep::StandardOutput, Subject::Other, "cannot write to standard output"},
};

// The program's own codes in words, for a failure whose host error is not known.
struct CodeWords {
  int code;
  const char* words;
};
constexpr CodeWords kCodeWords[] = {
    {2, "no such file"},           {3, "path not found"},
    {4, "too many open files"},    {5, "access denied"},
    {kReadPastEnd, "read past the end of the file"},
    {kWriteIncomplete, "disk full"},
    {150, "write-protected"},
    {kRecordingChanged, "the file changed while it was read"},
    {160, "device write fault"},
    {161, "device read fault"},
};

struct NotedFailure {
  FailureCause cause = FailureCause::Unknown;
  bool named = false;
  char name[kErrorLineLimit];
  int64_t position = -1;
  int hostError = 0;
};
NotedFailure noted;

// Writes the runtime-error line and the line in words, and ends the process.
[[noreturn]] void ReportAndExit(int code, FailStep step) {
  ConsoleRestore();
  static ErrorLine words;
  DescribeFailure(code, step, words);  // before another host call can fail
  char line[64];
  const int length = FormatRuntimeError(code, step, line, sizeof line);
  // Nowhere is left to report a failure of these writes to; the status still tells.
  WriteStandardOutput(line, static_cast<size_t>(length));
  SendErrorLine(words);
  noted = NotedFailure();
  ReleaseOpenFiles();
  QuitProcess(code);
}

}  // namespace

FailLocation LocationOf(FailStep step) {
  for (const StepLocation& entry : kLocations) {
    if (entry.step == step) return entry.location;
  }
  return {0xFFFF, 0xFFFF};
}

int FormatRuntimeError(int code, FailStep step, char* out, int capacity) {
  FailLocation at = LocationOf(step);
  int length = std::snprintf(out, static_cast<size_t>(capacity),
                             "Runtime error %03d at %04X:%04X.\n", code, at.segment, at.offset);
  return length < capacity ? length : capacity - 1;
}

void NoteFailure(FailureCause cause, const char* name, int64_t position, int hostError) {
  noted.cause = cause;
  noted.named = name != nullptr;
  if (name != nullptr) {
    std::strncpy(noted.name, name, sizeof noted.name - 1);
    noted.name[sizeof noted.name - 1] = '\0';
  }
  noted.position = position;
  noted.hostError = hostError;
}

void DescribeFailure(int code, FailStep step, ErrorLine& line) {
  StartErrorLine(line);
  const StepWords* words = nullptr;
  for (const StepWords& entry : kStepWords) {
    if (entry.step == step) words = &entry;
  }
  FailureCause cause = noted.cause;
  int hostError = noted.hostError;
  const char* name = noted.named ? noted.name : nullptr;
  int64_t position = noted.position;
  // A failure met outside the byte files: the host's last error when it is
  // the one behind the code, and the file its step works on.
  const int last = LastHostError();
  if (cause == FailureCause::Unknown && name == nullptr && last != 0 &&
      (ErrorCodeFor(last, IoDirection::Writing, nullptr) == code ||
       ErrorCodeFor(last, IoDirection::Reading, nullptr) == code)) {
    cause = FailureCause::HostError;
    hostError = last;
  }
  if (name == nullptr && words != nullptr && (words->subject == Subject::Input || words->subject == Subject::Output)) {
    const ByteFile* file = OpenFileOf(words->subject == Subject::Output);
    if (file != nullptr) name = file->name.c_str();
  }

  if (cause == FailureCause::EndOfFile && name != nullptr) {
    AddName(line, name);
    AddText(line, step == FailStep::ReadHeader ? " ends inside its header" : " ends inside a record");
    AddText(line, " at byte ");
    AddNumber(line, position);
    AddText(line, ": the recording is cut or damaged");
    return;
  }
  if (cause == FailureCause::SizeLimit && name != nullptr) {
    AddText(line, "cannot write ");
    AddName(line, name);
    AddText(line, " past ");
    AddNumber(line, position);
    AddText(line, " bytes: its track would be longer than a 32-bit length field can describe");
    return;
  }
  const bool writing = step == FailStep::WriteOutput || step == FailStep::CloseOutput;
  if (writing && cause == FailureCause::HostError && HostDiskFull(hostError) && name != nullptr && position >= 0) {
    AddText(line, "disk full writing ");
    AddName(line, name);
    AddText(line, " after ");
    AddNumber(line, position);
    AddText(line, " bytes");
    return;
  }
  if (words == nullptr) {
    // A step without words of its own: the file, if known, and the reason.
    if (name != nullptr) {
      AddName(line, name);
      AddText(line, ": ");
    }
  } else {
    AddText(line, words->doing);
    if (words->subject != Subject::Other) {
      if (name != nullptr) AddName(line, name);
      else AddText(line, words->subject == Subject::Input ? "the recording"
                         : words->subject == Subject::Output ? "the MIDI file"
                                                             : "the console");
    }
    if (step == FailStep::HoldMessage) return;
    if (position >= 0 && name != nullptr) {
      const bool seeking = step == FailStep::SeekInput || step == FailStep::SeekOutput;
      AddText(line, writing ? " after " : seeking ? " to byte " : " at byte ");
      AddNumber(line, position);
      if (writing) AddText(line, " bytes");
    }
    AddText(line, ": ");
  }
  if (cause == FailureCause::HostError) return AddHostErrorText(line, hostError);
  for (const CodeWords& entry : kCodeWords) {
    if (entry.code == code) return AddText(line, entry.words);
  }
  AddHostErrorText(line, code);  // an unmapped code is the host's own number
}

void FailRun(int code, FailStep step) {
  BeginEnding();
  const int pending = FlushOpenFiles();
  BeginLastLines();
  if (pending != 0) ReportAndExit(pending, FailStep::WriteOutput);
  ReportAndExit(code, step);
}

void EndRun(int status) {
  BeginEnding();
  const int pending = FlushOpenFiles();
  BeginLastLines();
  if (pending != 0) ReportAndExit(pending, FailStep::WriteOutput);
  noted = NotedFailure();
  ConsoleRestore();
  ReleaseOpenFiles();
  QuitProcess(status);
}
