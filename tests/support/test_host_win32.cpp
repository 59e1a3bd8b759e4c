// Fault-injecting file calls of a Windows host (see test_host.h).
#include "test_host.h"

#include "platform/system_calls_win32.h"

namespace {
constexpr int kCalls = 6;
int countdown[kCalls];
HostFault failWith[kCalls];

DWORD ErrorOf(HostFault fault, SystemCall which) {
  switch (fault) {
    case HostFault::AccessDenied: return ERROR_ACCESS_DENIED;
    case HostFault::DeviceFault: return which == SystemCall::Read ? ERROR_READ_FAULT : ERROR_WRITE_FAULT;
    case HostFault::DiskFull: return ERROR_DISK_FULL;
    case HostFault::WriteProtected: return ERROR_WRITE_PROTECT;
    case HostFault::Unmapped: return ERROR_SEEK;
  }
  return ERROR_INVALID_FUNCTION;
}

bool ShouldFail(SystemCall which) {
  int& left = countdown[static_cast<int>(which)];
  if (left == 0 || --left > 0) return false;
  SetLastError(ErrorOf(failWith[static_cast<int>(which)], which));
  return true;
}
}  // namespace

void FailSystemCall(SystemCall which, int nth, HostFault fault) {
  countdown[static_cast<int>(which)] = nth;
  failWith[static_cast<int>(which)] = fault;
}

void ClearSystemCallFaults() {
  for (int& left : countdown) left = 0;
}

int UnmappedFaultCode() { return ERROR_SEEK; }
// Windows says ERROR_INVALID_NAME or ERROR_FILENAME_EXCED_RANGE, Wine passes on its host's answer.
int NameTooLongCode() { return 0; }

std::string WithLineFeeds(const std::string& written) {
  std::string lines;
  for (size_t i = 0; i < written.size(); ++i) {
    if (!(written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n')) lines += written[i];
  }
  return lines;
}

HANDLE SysCreateFile(const wchar_t* name, DWORD access, DWORD share, DWORD disposition) {
  if (ShouldFail(SystemCall::Open)) return INVALID_HANDLE_VALUE;
  return CreateFileW(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}
BOOL SysReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done) {
  if (ShouldFail(SystemCall::Read)) return FALSE;
  return ReadFile(file, buffer, count, done, nullptr);
}
BOOL SysWriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* done) {
  if (ShouldFail(SystemCall::Write)) return FALSE;
  return WriteFile(file, buffer, count, done, nullptr);
}
BOOL SysSetFilePointer(HANDLE file, int64_t offset) {
  if (ShouldFail(SystemCall::Seek)) return FALSE;
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return SetFilePointerEx(file, distance, nullptr, FILE_BEGIN);
}
BOOL SysCloseHandle(HANDLE file) {
  if (ShouldFail(SystemCall::Close)) {
    const DWORD error = GetLastError();
    CloseHandle(file);  // the handle is gone either way, as on the host
    SetLastError(error);
    return FALSE;
  }
  return CloseHandle(file);
}
BOOL SysDeleteFile(const wchar_t* name) {
  if (ShouldFail(SystemCall::Unlink)) return FALSE;
  return DeleteFileW(name);
}
