// Failure reporting: the location table and the routines that end the run.
// Both first write the bytes still buffered for the output file, so that a
// stop never loses what was written before it.
#include "platform/failure.h"

#include <cstdio>

#include "platform/byte_file.h"
#include "platform/console.h"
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

[[noreturn]] void ReportAndExit(int code, FailStep step) {
  ConsoleRestore();
  char line[64];
  const int length = FormatRuntimeError(code, step, line, sizeof line);
  // Nowhere is left to report a failure of this write to; the status still tells.
  WriteStandardOutput(line, static_cast<size_t>(length));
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

void FailRun(int code, FailStep step) {
  BeginEnding();
  const int pending = FlushOpenFiles();
  if (pending != 0) ReportAndExit(pending, FailStep::WriteOutput);
  ReportAndExit(code, step);
}

void EndRun(int status) {
  BeginEnding();
  const int pending = FlushOpenFiles();
  if (pending != 0) ReportAndExit(pending, FailStep::WriteOutput);
  ConsoleRestore();
  ReleaseOpenFiles();
  QuitProcess(status);
}
