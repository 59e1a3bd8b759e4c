// The Windows file calls behind the byte files. The program links the real
// ones; the tests link a version that can make a chosen call fail on demand,
// or deliver a file in short reads as a pipe would.
#pragma once

#include <windows.h>

#include <cstdint>

HANDLE SysCreateFile(const wchar_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags);
BOOL SysReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done);
BOOL SysWriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* done);
BOOL SysSetFilePointer(HANDLE file, int64_t offset);
BOOL SysCloseHandle(HANDLE file);
BOOL SysDeleteFile(const wchar_t* name);
DWORD SysGetFileType(HANDLE file);
BOOL SysRemoveDirectory(const wchar_t* name);
BOOL SysMoveFile(const wchar_t* from, const wchar_t* to);  // over whatever stands at `to`
