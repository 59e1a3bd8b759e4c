// Failure reporting: the location table, the host-error table and the routines
// that end the run. Both end routines first write the bytes still buffered for
// the output file, so that a stop never loses what was written before it.
#include "platform/failure.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/byte_file.h"
#include "platform/console.h"
#include "platform/process.h"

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
    {FailStep::ConsoleRead, {0x0004, 0x0090}},
};

struct HostErrorCode {
  int hostError;
  int code;
};

// Host errors whose code does not depend on the direction of the transfer.
constexpr HostErrorCode kHostErrors[] = {
    {ENOENT, 2},  {ENOTDIR, 3},  {EMFILE, 4},  {ENFILE, 4},   {EACCES, 5},
    {EPERM, 5},   {EISDIR, 5},   {EROFS, 150}, {ENOSPC, kWriteIncomplete},
    {EDQUOT, kWriteIncomplete},  {EFBIG, kWriteIncomplete},
};
constexpr int kDeviceWriteFault = 160;
constexpr int kDeviceReadFault = 161;

void WriteAll(int fd, const char* text, int length) {
  while (length > 0) {
    ssize_t count = write(fd, text, static_cast<size_t>(length));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // nowhere left to report to; the exit status still tells
    text += count;
    length -= static_cast<int>(count);
  }
}

[[noreturn]] void ReportAndExit(int code, FailStep step) {
  ConsoleRestore();
  char line[64];
  WriteAll(STDOUT_FILENO, line, FormatRuntimeError(code, step, line, sizeof line));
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

int ErrorCodeFor(int hostError, IoDirection direction, bool parentMissing) {
  if (hostError == ENOENT && parentMissing) return 3;
  if (hostError == EIO) {
    return direction == IoDirection::Writing ? kDeviceWriteFault : kDeviceReadFault;
  }
  for (const HostErrorCode& entry : kHostErrors) {
    if (entry.hostError == hostError) return entry.code;
  }
  return hostError;
}

int FormatRuntimeError(int code, FailStep step, char* out, int capacity) {
  FailLocation at = LocationOf(step);
  int length = std::snprintf(out, static_cast<size_t>(capacity),
                             "Runtime error %03d at %04X:%04X.\n", code, at.segment, at.offset);
  return length < capacity ? length : capacity - 1;
}

void FailRun(int code, FailStep step) {
  int pending = FlushOpenFiles();
  if (pending != 0) ReportAndExit(pending, FailStep::WriteOutput);
  ReportAndExit(code, step);
}

void EndRun(int status) {
  int pending = FlushOpenFiles();
  if (pending != 0) ReportAndExit(pending, FailStep::WriteOutput);
  ConsoleRestore();
  ReleaseOpenFiles();
  QuitProcess(status);
}
