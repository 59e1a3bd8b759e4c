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

// Writes "Runtime error NNN at SSSS:OOOO." to standard output and ends the
// process with status `code`. Bytes already written to the output are kept;
// when those bytes cannot be kept, that earlier write failure is reported
// in place of this one.
[[noreturn]] void FailRun(int code, FailStep step);

// Ends the run with `status` after making every written byte durable in its
// file and restoring the terminal.
[[noreturn]] void EndRun(int status);

// Formats the runtime-error line (with its line end) into `out`; returns its length.
int FormatRuntimeError(int code, FailStep step, char* out, int capacity);
