// Fault-injecting file calls of a Windows host (see test_host.h).
#include "test_host_win32.h"

#include <atomic>
#include <random>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "platform/stop_requests.h"
#include "platform/win32/process_win32.h"
#include "platform/win32/system_calls_win32.h"

namespace {
constexpr int kCalls = kSystemCallKinds;
int countdown[kCalls];
HostFault failWith[kCalls];
std::string countedFile[kCalls];  // "" for calls on any file

// The names the open handles were opened by, for the faults that name a file.
std::vector<std::pair<HANDLE, std::string>> openedAs;

std::string Narrow(const wchar_t* name) {
  std::string narrow;
  for (; *name != L'\0'; ++name) narrow += *name < 0x80 ? static_cast<char>(*name) : '?';
  return narrow;
}

std::string NameOf(HANDLE file) {
  for (const auto& entry : openedAs) {
    if (entry.first == file) return entry.second;
  }
  return "";
}

bool Names(const std::string& path, const std::string& file) {
  if (path.size() < file.size() || path.compare(path.size() - file.size(), file.size(), file) != 0) return false;
  return path.size() == file.size() || path[path.size() - file.size() - 1] == '\\' ||
         path[path.size() - file.size() - 1] == '/';
}

DWORD ErrorOf(HostFault fault, SystemCall which) {
  switch (fault) {
    case HostFault::AccessDenied: return ERROR_ACCESS_DENIED;
    case HostFault::DeviceFault: return which == SystemCall::Read ? ERROR_READ_FAULT : ERROR_WRITE_FAULT;
    case HostFault::DiskFull: return ERROR_DISK_FULL;
    case HostFault::WriteProtected: return ERROR_WRITE_PROTECT;
    case HostFault::Unmapped: return ERROR_NOT_SUPPORTED;
    case HostFault::Interrupted:
    case HostFault::KeyBeforeCall:
    case HostFault::TermBeforeCall:
    case HostFault::InterruptKey: return ERROR_OPERATION_ABORTED;  // no interrupted calls on this host
  }
  return ERROR_INVALID_FUNCTION;
}

struct Cancel {
  SystemCall which;
  int nth;  // counted from when it was set
  DWORD event;
  DWORD partWritten;
};
std::vector<Cancel> cancels;
int callsSinceSet[kCalls];

// The cancel set for this call, or null.
const Cancel* CancelOf(SystemCall which) {
  const int call = ++callsSinceSet[static_cast<int>(which)];
  for (const Cancel& cancel : cancels) {
    if (cancel.which == which && cancel.nth == call) return &cancel;
  }
  return nullptr;
}

// A call the run is blocked in, and whether the control handler cancelled it.
std::atomic<bool> blockedCall;
std::atomic<bool> cancelledCall;

// The handler's threads outlive the run they were started for, and a process
// that ends after its run never has them: a cancel from a thread started for
// an earlier case (counted by ClearSystemCallFaults) is not this run's.
std::atomic<int> caseNumber;
thread_local int caseOfThread = -1;
constexpr DWORD kLongestBlockMs = 2000;  // then the reader takes the bytes after all

// Plays the control handler in its own thread and blocks the call until the
// handler cancels it, when it fails as the cancel makes it fail; a call the
// handler leaves alone goes through once the reader takes its bytes. A late
// cancel fails the call at once.
bool Cancelled(const Cancel* cancel) {
  if (cancel == nullptr) return false;
  if (cancel->event != kLateCancel) {
    cancelledCall = false;
    blockedCall = true;
    if (cancel->event != kBlockedUntilCancelled) {
      std::thread([event = cancel->event, thisCase = caseNumber.load()] {
        caseOfThread = thisCase;
        OnControlEvent(event);
      }).detach();
    }
    const ULONGLONG start = GetTickCount64();
    while (!cancelledCall && GetTickCount64() - start < kLongestBlockMs) Sleep(1);
    blockedCall = false;
    if (!cancelledCall) return false;
  }
  SetLastError(ERROR_OPERATION_ABORTED);
  return true;
}

// Counts the call, made on `path`, towards the fault set for its kind.
bool ShouldFail(SystemCall which, const std::string& path, const Cancel* cancel = nullptr) {
  if (Cancelled(cancel)) return true;
  const std::string& file = countedFile[static_cast<int>(which)];
  if (!file.empty() && !Names(path, file)) return false;
  int& left = countdown[static_cast<int>(which)];
  if (left == 0 || --left > 0) return false;
  SetLastError(ErrorOf(failWith[static_cast<int>(which)], which));
  return true;
}
Delivery delivery = {"whole", 0, 0, false};
std::mt19937 sizes;
constexpr int kMostDelivered = 8;
HANDLE delivered[kMostDelivered];  // handles read under `delivery`

bool Delivered(HANDLE file) {
  for (HANDLE entry : delivered) {
    if (entry == file && file != nullptr) return true;
  }
  return false;
}

void Track(HANDLE file, bool on) {
  if (file == nullptr || file == INVALID_HANDLE_VALUE) return;
  for (HANDLE& entry : delivered) {
    if (on ? entry == nullptr : entry == file) {
      entry = on ? file : nullptr;
      return;
    }
  }
}

std::function<void()> afterSeek;
}  // namespace

void DeliverReads(const Delivery& chosen) {
  delivery = chosen;
  sizes.seed(chosen.seed);
}

void RunAfterNextSeek(const std::function<void()>& action) { afterSeek = action; }

void FailSystemCall(SystemCall which, int nth, HostFault fault, const std::string& file) {
  countdown[static_cast<int>(which)] = nth;
  countedFile[static_cast<int>(which)] = file;
  failWith[static_cast<int>(which)] = fault;
}

void ClearSystemCallFaults() {
  for (int& left : countdown) left = 0;
  for (std::string& file : countedFile) file.clear();
  cancels.clear();
  ++caseNumber;
}

int HostErrorOf(HostFault fault, SystemCall which) { return static_cast<int>(ErrorOf(fault, which)); }

int HostErrorOf(HostCondition condition) {
  switch (condition) {
    case HostCondition::NoSuchFile: return ERROR_FILE_NOT_FOUND;
    case HostCondition::ControlCharacters: return ERROR_INVALID_NAME;
    case HostCondition::NoSuchPath:
    case HostCondition::PathThroughFile: return ERROR_PATH_NOT_FOUND;
    case HostCondition::DirectoryAsInput: return 336;  // ERROR_DIRECTORY_NOT_SUPPORTED
    case HostCondition::DirectoryAsOutput: return ERROR_ACCESS_DENIED;
  }
  return 0;
}


void CancelSystemCall(SystemCall which, int nth, DWORD event, DWORD partWritten) {
  cancels.push_back({which, nth + callsSinceSet[static_cast<int>(which)], event, partWritten});
}

int UnmappedFaultCode() { return ERROR_NOT_SUPPORTED; }
// Windows says ERROR_INVALID_NAME or ERROR_FILENAME_EXCED_RANGE, Wine passes on its host's answer.
int NameTooLongCode() { return 0; }

std::string WithLineFeeds(const std::string& written) {
  std::string lines;
  for (size_t i = 0; i < written.size(); ++i) {
    if (!(written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n')) lines += written[i];
  }
  return lines;
}

HANDLE SysCreateFile(const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  if (ShouldFail(SystemCall::Open, Narrow(name))) return INVALID_HANDLE_VALUE;
  HANDLE file = CreateFileW(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
  if (file != INVALID_HANDLE_VALUE) openedAs.emplace_back(file, Narrow(name));
  if (access == GENERIC_READ && (delivery.chunk != 0 || delivery.pipe)) Track(file, true);
  return file;
}
BOOL SysReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done) {
  if (ShouldFail(SystemCall::Read, NameOf(file), CancelOf(SystemCall::Read))) return FALSE;
  if (Delivered(file) && delivery.chunk != 0) {
    const size_t most = delivery.seed == 0 ? delivery.chunk : 1 + sizes() % delivery.chunk;
    if (count > most) count = static_cast<DWORD>(most);
  }
  return ReadFile(file, buffer, count, done, nullptr);
}
BOOL SysWriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* done) {
  const Cancel* cancel = CancelOf(SystemCall::Write);
  DWORD part = 0;  // written before the call blocks
  if (cancel != nullptr && cancel->partWritten > 0) {
    part = cancel->partWritten < count ? cancel->partWritten : count;
    if (!WriteFile(file, buffer, part, done, nullptr)) return FALSE;
  }
  if (ShouldFail(SystemCall::Write, NameOf(file), cancel)) return FALSE;
  if (!WriteFile(file, static_cast<const char*>(buffer) + part, count - part, done, nullptr)) return FALSE;
  *done += part;
  return TRUE;
}
BOOL SysWriteConsole(HANDLE console, const wchar_t* text, DWORD count, DWORD* done) {
  if (ShouldFail(SystemCall::Write, "", CancelOf(SystemCall::Write))) return FALSE;
  return WriteConsoleW(console, text, count, done, nullptr);
}
BOOL SysCancelSynchronousIo(HANDLE) {
  if (blockedCall && caseOfThread == caseNumber) {
    cancelledCall = true;
    return TRUE;
  }
  SetLastError(ERROR_NOT_FOUND);  // as when the thread is in no call
  return FALSE;
}
BOOL SysSetFilePointer(HANDLE file, int64_t offset) {
  if (ShouldFail(SystemCall::Seek, NameOf(file))) return FALSE;
  if (Delivered(file) && delivery.pipe) {
    SetLastError(ERROR_INVALID_PARAMETER);  // what a seek on a pipe gives
    return FALSE;
  }
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  const BOOL moved = SetFilePointerEx(file, distance, nullptr, FILE_BEGIN);
  if (moved && afterSeek) {
    const std::function<void()> action = afterSeek;
    afterSeek = nullptr;
    action();
  }
  return moved;
}
BOOL SysCloseHandle(HANDLE file) {
  Track(file, false);
  const std::string name = NameOf(file);
  for (auto entry = openedAs.begin(); entry != openedAs.end(); ++entry) {
    if (entry->first == file) {
      openedAs.erase(entry);
      break;
    }
  }
  if (ShouldFail(SystemCall::Close, name)) {
    const DWORD error = GetLastError();
    CloseHandle(file);  // the handle is gone either way, as on the host
    SetLastError(error);
    return FALSE;
  }
  return CloseHandle(file);
}
BOOL SysDeleteFile(const wchar_t* name) {
  if (ShouldFail(SystemCall::Unlink, Narrow(name))) return FALSE;
  return DeleteFileW(name);
}
DWORD SysGetFileType(HANDLE file) {
  if (Delivered(file) && delivery.pipe) return FILE_TYPE_PIPE;
  return GetFileType(file);
}
BOOL SysRemoveDirectory(const wchar_t* name) {
  if (ShouldFail(SystemCall::Unlink, Narrow(name))) return FALSE;
  return RemoveDirectoryW(name);
}
BOOL SysMoveFile(const wchar_t* from, const wchar_t* to) { return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING); }
