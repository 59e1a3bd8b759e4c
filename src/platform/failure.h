// Run failures: the fixed location of every step that can fail, and the one
// routine that reports a failure and ends the run.
#pragma once

#include <cstdint>

// Every operation that can stop the run, each with its own location value.
enum class FailStep : uint8_t {
  OpenInput,
  ReadHeader,
  ReadEvent,
  CloseInput,
  EraseOutput,
  CreateOutput,
  WriteOutput,
  SeekOutput,
  CloseOutput,
  ConsoleWrite,
  ConsoleRead,
  SeekInput,
  HoldMessage,
  StandardOutput,
  CopyMessage,
};
// The newest step, up to which the tests walk every step: a step added
// after it moves this name with it.
constexpr FailStep kLastFailStep = FailStep::CopyMessage;

// What the failing operation was doing, where the host error alone is ambiguous.
enum class IoDirection : uint8_t { Reading, Writing };

constexpr int kReadPastEnd = 100;
constexpr int kWriteIncomplete = 101;
// The recording changed while it was read: a message read again after a seek
// back no longer ends where it was measured to end.
constexpr int kRecordingChanged = 154;

// "SSSS:OOOO" of a step, as shown in the runtime-error line.
struct FailLocation {
  uint16_t segment;
  uint16_t offset;
};
FailLocation LocationOf(FailStep step);

// What stopped an operation, for the failure's line on standard error.
enum class FailureCause : uint8_t {
  Unknown,    // nothing noted: the line tells the step and what its code means
  HostError,  // the host's error, in the host's words
  EndOfFile,  // a read past the end of the file
  SizeLimit,  // a write past the size the file may have (the track's length field)
};

// Notes what the next FailRun tells on standard error: the cause, the file
// the operation met (or null) and a byte offset in it (or -1): where a read
// stopped, how many bytes a write had put in the file, where a seek went.
// The code that meets a failure notes it just before FailRun.
void NoteFailure(FailureCause cause, const char* name, int64_t position, int hostError);

// Writes "Runtime error NNN at SSSS:OOOO." to standard output and a line that
// says in words what failed to standard error ("tapemill: cannot create
// x.MID: No such file or directory"), then ends the process with status
// `code`. Bytes already written to the output are kept; when those bytes
// cannot be kept, that earlier write failure is reported in place of this one.
[[noreturn]] void FailRun(int code, FailStep step);

// Ends the run with `status` after making every written byte durable in its
// file and restoring the terminal.
[[noreturn]] void EndRun(int status);

// Formats the runtime-error line (with its line end) into `out`; returns its length.
int FormatRuntimeError(int code, FailStep step, char* out, int capacity);

struct ErrorLine;
// The words of the failure's line on standard error, from the noted cause
// (see NoteFailure), the step and the code.
void DescribeFailure(int code, FailStep step, ErrorLine& line);
