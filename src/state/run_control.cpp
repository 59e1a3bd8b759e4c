// The trace echo and the stops with a message (see run_control.h).
#include "state/run_control.h"

#include "platform/console.h"
#include "platform/error_line.h"
#include "platform/failure.h"
#include "platform/host_files.h"

namespace {
// Echoes bytes in hexadecimal and ends the run for errors the program finds itself. The stops over
// a name build their explanation in an ErrorLine, then pass it to StopWithMessage, which writes
// the console message before the explanation and ends the run. A warning goes out as an ErrorLine
// too, but the run continues.
constexpr char kDigits[] = "0123456789ABCDEF";
}  // namespace

void ShowHexByte(uint8_t byte) {
  // The quotient gives the high digit, the remainder the low one: 248 is 15 * 16 + 8, shown as F8.
  const char digits[2] = {kDigits[byte / 16], kDigits[byte % 16]};
  ConsoleWrite(digits, sizeof digits);
}

void StopWithMessage(const char* message) {
  ConsoleWriteText(message);
  ConsoleWriteLineEnd();
  EndRun(kStoppedStatus);
}

void StopWithMessage(const char* message, ErrorLine& explanation) {
  ConsoleWriteText(message);
  ConsoleWriteLineEnd();
  SendErrorLine(explanation);
  EndRun(kStoppedStatus);
}

void StopForBadName(bool output, const char* typed) {
  static ErrorLine line;
  StartErrorLine(line);
  if (typed[0] != '\0') {
    AddName(line, typed);
    AddText(line, ": ");
  }
  AddText(line, output ? "bad output name: " : "bad input name: ");
  // Skips the directories, so that "takes/.REC" is tested at ".REC" and its leading dot is found.
  const char* fileName = typed + FileNamePartStart(typed);
  AddText(line, typed[0] == '\0'         ? "the name is empty"
                : fileName[0] == '.'    ? "its file name starts with \".\""
                : HostNamesDevice(typed) ? "it names a device, not a file"
                                        : "the name is not usable");
  StopWithMessage(output ? "Bad Output File Name !" : "Bad Input File Name !", line);
}

void StopForMissingInput(const char* name) {
  // Read first, before a later host call can replace the reason for the failed open.
  const int hostError = LastHostError();
  static ErrorLine line;
  StartErrorLine(line);
  AddText(line, "cannot open ");
  AddName(line, name);
  AddText(line, ": ");
  if (HostNamesDevice(name)) {
    AddText(line, "it names a device, not a file");  // never opened, so the host has no reason
  } else {
    AddHostErrorText(line, hostError);
  }
  StopWithMessage("Input File not exists !", line);
}

void WarnAbout(const char* name, const char* warning) {
  static ErrorLine line;
  StartErrorLine(line);
  AddName(line, name);
  AddText(line, ": warning: ");
  AddText(line, warning);
  SendErrorLine(line);
}
