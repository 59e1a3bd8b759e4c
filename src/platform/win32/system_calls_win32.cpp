// The real Windows calls behind the byte files and the standard streams.
#include "platform/win32/system_calls_win32.h"

// Thin forwarding to Win32: each function returns its call's own result and adds no error
// handling, so a caller that gets a failure reads GetLastError before making another call.
HANDLE SysCreateFile(const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  return CreateFileW(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}
BOOL SysReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done) {
  // With no OVERLAPPED the read blocks the calling thread, which is the kind of call
  // SysCancelSynchronousIo can end from another thread.
  return ReadFile(file, buffer, count, done, nullptr);
}
BOOL SysWriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* done) {
  return WriteFile(file, buffer, count, done, nullptr);
}
BOOL SysWriteConsole(HANDLE console, const wchar_t* text, DWORD count, DWORD* done) {
  return WriteConsoleW(console, text, count, done, nullptr);
}
BOOL SysCancelSynchronousIo(HANDLE thread) { return CancelSynchronousIo(thread); }
BOOL SysSetFilePointer(HANDLE file, int64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  // The offset counts from the file's start, whatever the current position.
  return SetFilePointerEx(file, distance, nullptr, FILE_BEGIN);
}
BOOL SysCloseHandle(HANDLE file) { return CloseHandle(file); }
BOOL SysDeleteFile(const wchar_t* name) { return DeleteFileW(name); }
DWORD SysGetFileType(HANDLE file) { return GetFileType(file); }
BOOL SysRemoveDirectory(const wchar_t* name) { return RemoveDirectoryW(name); }
// Without MOVEFILE_COPY_ALLOWED, moving a file to another volume fails.
BOOL SysMoveFile(const wchar_t* from, const wchar_t* to) { return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING); }
