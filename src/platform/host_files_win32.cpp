// The host file calls on Windows, over the file-call seam (which the tests
// replace to make a chosen call fail). Names are UTF-16 at the system; a long
// one takes the \\?\ form, which lifts the 260-character limit. A blocking
// read that the console's control handler cancels (Ctrl-C, the console
// closed) acts on the noted stop and is otherwise made again.
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "platform/host_files.h"
#include "platform/stop_requests.h"
#include "platform/system_calls_win32.h"
#include "platform/windows_text.h"

namespace {

DWORD lastError;

constexpr size_t kLongName = MAX_PATH - 12;  // the limit of a directory name

std::wstring SystemName(const char* name) {
  std::wstring wide = WideFromUtf8(name, std::strlen(name));
  if (wide.size() < kLongName) return wide;
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  full.resize(GetFullPathNameW(wide.c_str(), size, &full[0], nullptr));
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Keeps `error` for LastHostError(); false.
bool Failed(DWORD error) {
  lastError = error;
  return false;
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

struct HostErrorCode {
  DWORD hostError;
  int code;
};

// Windows' own codes for a missing file or path, too many open files and
// access denied are the program's; these are the ones that differ.
constexpr HostErrorCode kHostErrors[] = {
    {ERROR_WRITE_PROTECT, 150},        {ERROR_DISK_FULL, kWriteIncomplete},
    {ERROR_HANDLE_DISK_FULL, kWriteIncomplete}, {ERROR_WRITE_FAULT, 160},
    {ERROR_READ_FAULT, 161},
};

}  // namespace

HostFile HostOpenForReading(const char* name) {
  return Opened(SysCreateFile(SystemName(name).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING));
}

HostFile HostCreate(const char* name) {
  return Opened(SysCreateFile(SystemName(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS));
}

bool HostNameTaken(const char* name) {
  const DWORD attributes = GetFileAttributesW(SystemName(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool HostErase(const char* name) {
  if (SysDeleteFile(SystemName(name).c_str())) return true;
  lastError = GetLastError();
  return false;
}

ptrdiff_t HostRead(HostFile file, void* buffer, size_t count) {
  for (;;) {
    DWORD done = 0;
    if (SysReadFile(Handle(file), buffer, static_cast<DWORD>(count), &done)) return static_cast<ptrdiff_t>(done);
    lastError = GetLastError();
    if (lastError == ERROR_BROKEN_PIPE) return 0;  // the writer closed the pipe: its end
    if (lastError != ERROR_OPERATION_ABORTED) return -1;
    ActOnStopRequests();
  }
}

ptrdiff_t HostWrite(HostFile file, const void* buffer, size_t count) {
  DWORD done = 0;
  if (SysWriteFile(Handle(file), buffer, static_cast<DWORD>(count), &done)) return static_cast<ptrdiff_t>(done);
  lastError = GetLastError();
  return -1;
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
  const DWORD attributes = GetFileAttributesW(systemName.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failed(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Failed(kDirectoryNotSupported);
  HANDLE file = SysCreateFile(systemName.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return Failed(GetLastError());
  SysCloseHandle(file);
  return true;
}

bool HostNameExists(const char* name) {
  return GetFileAttributesW(SystemName(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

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

int ErrorCodeFor(int hostError, IoDirection, const char*) {
  for (const HostErrorCode& entry : kHostErrors) {
    if (static_cast<int>(entry.hostError) == hostError) return entry.code;
  }
  return hostError;
}

namespace {

// Writes to a standard stream, its line ends as CR LF; `asText` writes to a
// console window as UTF-16, where UTF-8 bytes would show as the code page's
// characters.
int WriteAllTo(DWORD which, bool asText, const char* text, size_t length) {
  HANDLE output = GetStdHandle(which);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return 0;  // no such stream to write to
  DWORD mode = 0;
  if (asText && GetConsoleMode(output, &mode)) {
    std::wstring lines;
    const std::wstring wide = WideFromUtf8(text, length);
    for (wchar_t c : wide) {
      if (c == L'\n') lines += L'\r';
      lines += c;
    }
    for (size_t done = 0; done < lines.size();) {
      DWORD count = 0;
      if (!WriteConsoleW(output, lines.data() + done, static_cast<DWORD>(lines.size() - done), &count, nullptr)) {
        lastError = GetLastError();
        return ErrorCodeFor(static_cast<int>(lastError), IoDirection::Writing, nullptr);
      }
      if (count == 0) return kWriteIncomplete;
      done += count;
    }
    return 0;
  }
  // Line ends as Windows writes them: CR LF.
  std::string lines;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') lines += '\r';
    lines += text[i];
  }
  for (size_t done = 0; done < lines.size();) {
    DWORD count = 0;
    if (!WriteFile(output, lines.data() + done, static_cast<DWORD>(lines.size() - done), &count, nullptr)) {
      lastError = GetLastError();
      return ErrorCodeFor(static_cast<int>(lastError), IoDirection::Writing, nullptr);
    }
    if (count == 0) return kWriteIncomplete;
    done += count;
  }
  return 0;
}

}  // namespace

int WriteStandardOutput(const char* text, size_t length) {
  return WriteAllTo(STD_OUTPUT_HANDLE, false, text, length);
}

int WriteStandardError(const char* text, size_t length) {
  return WriteAllTo(STD_ERROR_HANDLE, true, text, length);
}
