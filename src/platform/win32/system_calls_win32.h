// The Windows file calls behind the byte files and the standard streams, and
// the control handler's cancel of a call the run is blocked in. The program
// links the real ones; the tests link a version that can make a chosen call
// fail on demand, deliver a file in short reads as a pipe would, or block a
// call until the handler cancels it.
#pragma once

#include <windows.h>

#include <cstdint>

HANDLE SysCreateFile(const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags);
BOOL SysReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done);
BOOL SysWriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* done);
BOOL SysWriteConsole(HANDLE console, const wchar_t* text, DWORD count, DWORD* done);
BOOL SysCancelSynchronousIo(HANDLE thread);  // false when `thread` is in no call that can be cancelled
BOOL SysSetFilePointer(HANDLE file, int64_t offset);
BOOL SysCloseHandle(HANDLE file);
BOOL SysDeleteFile(const wchar_t* name);
DWORD SysGetFileType(HANDLE file);
BOOL SysRemoveDirectory(const wchar_t* name);
BOOL SysMoveFile(const wchar_t* from, const wchar_t* to);  // over whatever stands at `to`
