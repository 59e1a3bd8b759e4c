// The host calls behind the byte files. The program links the real ones;
// the tests link a version that can make a chosen call fail on demand.
#pragma once

#include <sys/types.h>

#include <cstddef>

int SysOpen(const char* path, int flags, mode_t mode);
ssize_t SysRead(int fd, void* buffer, size_t count);
ssize_t SysWrite(int fd, const void* buffer, size_t count);
off_t SysSeek(int fd, off_t offset, int whence);
int SysClose(int fd);
int SysUnlink(const char* path);
