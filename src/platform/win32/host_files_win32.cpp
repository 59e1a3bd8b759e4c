// The host file calls on Windows, over the file-call seam (which the tests
// replace to make a chosen call fail). Names are UTF-16 at the system; a long
// one takes the \\?\ form, which lifts the 260-character limit, and one
// typed in the \\?\ or \\.\ form is passed on as it is. A name Windows
// resolves to a device (CON, NUL, COM1, ...) is never opened. A blocking read
// or write that the console's control handler cancels (Ctrl-C, the console
// closed) acts on the noted stop and is otherwise made again.
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "platform/host_files.h"
#include "platform/stop_requests.h"
#include "platform/win32/system_calls_win32.h"
#include "platform/win32/windows_text.h"

namespace {

DWORD lastError;

constexpr size_t kLongName = MAX_PATH - 12;  // the limit of a directory name

// A name already in one of Windows' own forms, which no conversion may touch.
bool InSystemForm(const std::wstring& name) {
  return name.compare(0, 4, L"\\\\?\\") == 0 || name.compare(0, 4, L"\\\\.\\") == 0;
}

std::wstring FullName(const std::wstring& name) {
  const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return name;
  std::wstring full(size, L'\0');
  full.resize(GetFullPathNameW(name.c_str(), size, &full[0], nullptr));
  return full;
}

std::wstring SystemName(const char* name) {
  std::wstring wide = WideFromUtf8(name, std::strlen(name));
  if (wide.size() < kLongName || InSystemForm(wide)) return wide;
  const std::wstring full = FullName(wide);
  if (InSystemForm(full)) return full;
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Keeps `error` for LastHostError(); false.
bool Failed(DWORD error) {
  lastError = error;
  return false;
}

// True when Windows resolves `name` to a device rather than a file: CON, PRN,
// AUX, NUL, COM1-9, LPT1-9, with any extension and in any folder, become
// \\.\CON and the like, a device name with no folder after it. (A typed
// \\.\C:\... or \\.\pipe\... has one and is a file or a pipe.)
bool NamesDevice(const std::wstring& name) {
  const std::wstring full = InSystemForm(name) ? name : FullName(name);
  return InSystemForm(full) && full.find_first_of(L"\\/", 4) == std::wstring::npos;
}

HostFile Opened(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE) {
    lastError = GetLastError();
    return kNoHostFile;
  }
  return reinterpret_cast<HostFile>(file);
}

HANDLE Handle(HostFile file) { return reinterpret_cast<HANDLE>(file); }

// Windows' error for a directory where a file is wanted (ERROR_DIRECTORY_NOT_SUPPORTED,
// which MinGW's headers lack).
constexpr DWORD kDirectoryNotSupported = 336;

// A call the console's control handler cancelled: true when it is to be made
// again, after the run has acted on any stop noted meanwhile (which ends it).
bool CancelledByStop(DWORD error) {
  if (error != ERROR_OPERATION_ABORTED) return false;
  ActOnStopRequests();
  return true;
}

struct HostErrorCode {
  DWORD hostError;
  int code;
};

// Windows' errors 1 to 99 keep their numbers: those with a meaning of the
// program's (2 file not found, 3 path not found, 4 too many open files, 5
// access denied) share it. The media errors 19 to 31 become the device codes
// 150 to 162; names that cannot be resolved are a path not found; full disks
// and quotas are a write that cannot be completed. Any other error becomes
// kOtherHostError; its own number goes into the message on standard error.
constexpr HostErrorCode kHostErrors[] = {
    {ERROR_WRITE_PROTECT, 150},           {ERROR_BAD_UNIT, 151},
    {ERROR_NOT_READY, 152},               {ERROR_BAD_COMMAND, 153},
    {ERROR_CRC, 154},                     {ERROR_BAD_LENGTH, 155},
    {ERROR_SEEK, 156},                    {ERROR_NOT_DOS_DISK, 157},
    {ERROR_SECTOR_NOT_FOUND, 158},        {ERROR_OUT_OF_PAPER, 159},
    {ERROR_WRITE_FAULT, 160},             {ERROR_READ_FAULT, 161},
    {ERROR_GEN_FAILURE, 162},             {ERROR_HANDLE_DISK_FULL, kWriteIncomplete},
    {ERROR_BAD_NETPATH, 3},               {ERROR_BAD_NET_NAME, 3},
    {ERROR_DISK_FULL, kWriteIncomplete},  {ERROR_INVALID_NAME, 3},
    {ERROR_BAD_PATHNAME, 3},              {ERROR_FILENAME_EXCED_RANGE, 3},
    {ERROR_FILE_TOO_LARGE, kWriteIncomplete}, {ERROR_DIRECTORY, 3},
    {ERROR_DELETE_PENDING, 5},            {ERROR_PRIVILEGE_NOT_HELD, 5},
    {ERROR_NO_MEDIA_IN_DRIVE, 152},       {ERROR_DEVICE_NOT_CONNECTED, 152},
    {ERROR_HANDLE_EOF, kReadPastEnd},
    {ERROR_FILE_CORRUPT, 154},            {ERROR_DISK_CORRUPT, 154},
    {ERROR_UNRECOGNIZED_MEDIA, 157},      {ERROR_NOT_ENOUGH_QUOTA, kWriteIncomplete},
    {ERROR_CANT_ACCESS_FILE, 5},          {ERROR_CANT_RESOLVE_FILENAME, 3},
};
constexpr DWORD kLastKeptError = 99;

bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Puts the new file `made` in the place of the link at `name`: a rename
// replaces the link itself, never what it points to; a link to a directory
// (or a junction) is removed first where a rename cannot replace it.
bool ReplaceLink(const std::wstring& made, const std::wstring& name) {
  if (SysMoveFile(made.c_str(), name.c_str())) return true;
  lastError = GetLastError();
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (!IsLink(attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
  if (SysRemoveDirectory(name.c_str()) && SysMoveFile(made.c_str(), name.c_str())) return true;
  lastError = GetLastError();
  return false;
}

}  // namespace

HostFile HostOpenForReading(const char* name) {
  const std::wstring systemName = SystemName(name);
  if (NamesDevice(systemName)) {
    lastError = ERROR_FILE_NOT_FOUND;
    return kNoHostFile;
  }
  return Opened(SysCreateFile(systemName.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0));
}

// A new, empty file, never made through a link: over a link (dangling or
// not, to a file or a directory) it is made beside it and renamed into its
// place. A directory of that name stays and gives access denied.
HostFile HostCreate(const char* name) {
  const std::wstring systemName = SystemName(name);
  if (NamesDevice(systemName)) {
    lastError = ERROR_ACCESS_DENIED;
    return kNoHostFile;
  }
  const DWORD attributes = GetFileAttributesW(systemName.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsLink(attributes)) {
    lastError = ERROR_ACCESS_DENIED;  // as creating a file over a directory gives
    return kNoHostFile;
  }
  if (!IsLink(attributes)) {
    if (attributes != INVALID_FILE_ATTRIBUTES && !SysDeleteFile(systemName.c_str())) {
      lastError = GetLastError();
      return kNoHostFile;
    }
    HANDLE file = SysCreateFile(systemName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
                                FILE_FLAG_OPEN_REPARSE_POINT);
    const DWORD error = GetLastError();
    // What stands there unseen is a link whose target is missing.
    if (file != INVALID_HANDLE_VALUE || (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)) {
      return Opened(file);
    }
  }
  const std::wstring made = systemName + L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
  HANDLE file = SysCreateFile(made.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == INVALID_HANDLE_VALUE) return Opened(file);
  if (!ReplaceLink(made, systemName)) {
    const DWORD error = lastError;
    SysCloseHandle(file);
    SysDeleteFile(made.c_str());
    lastError = error;
    return kNoHostFile;
  }
  return Opened(file);
}

bool HostNameTaken(const char* name) {
  const DWORD attributes = GetFileAttributesW(SystemName(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A link is left to HostCreate, which replaces it: removing it here could
// remove what it points to on hosts that follow links in a delete.
bool HostErase(const char* name) {
  const std::wstring systemName = SystemName(name);
  if (IsLink(GetFileAttributesW(systemName.c_str()))) return true;
  if (SysDeleteFile(systemName.c_str())) return true;
  lastError = GetLastError();
  return false;
}

ptrdiff_t HostRead(HostFile file, void* buffer, size_t count) {
  for (;;) {
    DWORD done = 0;
    if (SysReadFile(Handle(file), buffer, static_cast<DWORD>(count), &done)) return static_cast<ptrdiff_t>(done);
    lastError = GetLastError();
    if (lastError == ERROR_BROKEN_PIPE) return 0;  // the writer closed the pipe: its end
    if (!CancelledByStop(lastError)) return -1;
  }
}

// Windows hands no read over to be made beside the run (host_jobs_win32.cpp).
ptrdiff_t HostReadIfReady(HostFile file, void* buffer, size_t count, bool& wouldWait) {
  wouldWait = false;
  return HostRead(file, buffer, count);
}

// A write cancelled after some of its bytes went out gives that part: the
// caller writes the rest, and acts on the stop with nothing of it held back.
ptrdiff_t HostWrite(HostFile file, const void* buffer, size_t count) {
  for (;;) {
    DWORD done = 0;
    if (SysWriteFile(Handle(file), buffer, static_cast<DWORD>(count), &done)) return static_cast<ptrdiff_t>(done);
    lastError = GetLastError();
    if (done > 0 && lastError == ERROR_OPERATION_ABORTED) return static_cast<ptrdiff_t>(done);
    if (!CancelledByStop(lastError)) return -1;
  }
}

bool HostSeek(HostFile file, int64_t offset) {
  if (SysSetFilePointer(Handle(file), offset)) return true;
  lastError = GetLastError();
  return false;
}

bool HostClose(HostFile file) {
  if (SysCloseHandle(Handle(file))) return true;
  lastError = GetLastError();
  return false;
}

bool HostIsSeekable(HostFile file) { return SysGetFileType(Handle(file)) == FILE_TYPE_DISK; }

bool HostCanOpenForReading(const char* name) {
  const std::wstring systemName = SystemName(name);
  if (NamesDevice(systemName)) return Failed(ERROR_FILE_NOT_FOUND);  // never opened
  const DWORD attributes = GetFileAttributesW(systemName.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failed(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Failed(kDirectoryNotSupported);
  HANDLE file = SysCreateFile(systemName.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0);
  if (file == INVALID_HANDLE_VALUE) return Failed(GetLastError());
  SysCloseHandle(file);
  return true;
}

bool HostNameExists(const char* name) {
  return GetFileAttributesW(SystemName(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool HostNamesDevice(const char* name) { return NamesDevice(SystemName(name)); }

size_t FileNamePartStart(const char* name) {
  size_t start = 0;
  const bool drive = ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) && name[1] == ':';
  if (drive) start = 2;
  for (size_t i = start; name[i] != '\0'; ++i) {
    if (name[i] == '/' || name[i] == '\\') start = i + 1;
  }
  return start;
}

int LastHostError() { return static_cast<int>(lastError); }

size_t HostErrorText(int hostError, char* out, size_t capacity) {
  wchar_t wide[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(hostError), 0, wide, sizeof wide / sizeof wide[0], nullptr);
  // The system's message ends with a period and a line end: the line has its own.
  while (length > 0 && (wide[length - 1] == L'\r' || wide[length - 1] == L'\n' || wide[length - 1] == L' ' ||
                        wide[length - 1] == L'.')) {
    --length;
  }
  std::string words = length > 0 ? Utf8FromWide(wide, length) : std::string();
  // Not every system has words for this one.
  if (words.empty() && hostError == static_cast<int>(kDirectoryNotSupported)) words = "Is a directory";
  const std::string number = std::to_string(hostError);
  const std::string text = words.empty() ? "error " + number : words + " (error " + number + ")";
  const size_t size = text.size() < capacity ? text.size() : capacity;
  std::memcpy(out, text.data(), size);
  return size;
}

bool HostDiskFull(int hostError) { return hostError == ERROR_DISK_FULL || hostError == ERROR_HANDLE_DISK_FULL; }

int ErrorCodeFor(int hostError, IoDirection direction, const char*) {
  for (const HostErrorCode& entry : kHostErrors) {
    if (static_cast<int>(entry.hostError) == hostError) return entry.code;
  }
  if (hostError == ERROR_IO_DEVICE) return direction == IoDirection::Writing ? 160 : 161;
  if (hostError >= 1 && hostError <= static_cast<int>(kLastKeptError)) return hostError;
  return kOtherHostError;
}

namespace {

// `text` with each line end as Windows writes it: CR LF.
template <typename Char>
std::basic_string<Char> WithCrLf(const Char* text, size_t length) {
  std::basic_string<Char> lines;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == Char('\n')) lines += Char('\r');
    lines += text[i];
  }
  return lines;
}

// Writes all of `lines` through `write` (a file or a console write), going on
// after a write that a stop cancelled part of the way. A run that is ending
// drops what a cancelled write left: the control handler cancels only a
// last line that waits on a full pipe after a stop, and the run then ends
// with its own status.
template <typename Char, typename Write>
int WriteWhole(const std::basic_string<Char>& lines, Write write) {
  for (size_t done = 0; done < lines.size();) {
    DWORD count = 0;
    if (!write(lines.data() + done, static_cast<DWORD>(lines.size() - done), &count)) {
      lastError = GetLastError();
      if (lastError == ERROR_OPERATION_ABORTED && EndingInterrupted()) return 0;
      if (CancelledByStop(lastError)) {
        done += count;
        continue;
      }
      return ErrorCodeFor(static_cast<int>(lastError), IoDirection::Writing, nullptr);
    }
    if (count == 0) return kWriteIncomplete;
    done += count;
  }
  return 0;
}

// Writes to a standard stream, its line ends as CR LF; `asText` writes to a
// console window as UTF-16, where UTF-8 bytes would show as the code page's
// characters.
int WriteAllTo(DWORD which, bool asText, const char* text, size_t length) {
  HANDLE output = GetStdHandle(which);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return 0;  // no such stream to write to
  DWORD mode = 0;
  if (asText && GetConsoleMode(output, &mode)) {
    const std::wstring wide = WideFromUtf8(text, length);
    return WriteWhole(WithCrLf(wide.data(), wide.size()), [output](const wchar_t* part, DWORD size, DWORD* count) {
      return SysWriteConsole(output, part, size, count);
    });
  }
  return WriteWhole(WithCrLf(text, length), [output](const char* part, DWORD size, DWORD* count) {
    return SysWriteFile(output, part, size, count);
  });
}

}  // namespace

int WriteStandardOutput(const char* text, size_t length) {
  return WriteAllTo(STD_OUTPUT_HANDLE, false, text, length);
}

int WriteStandardError(const char* text, size_t length) {
  return WriteAllTo(STD_ERROR_HANDLE, true, text, length);
}
