// The host calls behind the byte files, the standard streams and the
// terminal. The program links the real ones; the tests link a version that
// can make a chosen call fail on demand, or deliver a file in short reads as
// a pipe would.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

int SysOpen(const char* path, int flags, mode_t mode);
ssize_t SysRead(int fd, void* buffer, size_t count);
ssize_t SysWrite(int fd, const void* buffer, size_t count);
off_t SysSeek(int fd, off_t offset, int whence);
int SysClose(int fd);
int SysUnlink(const char* path);
int SysFstat(int fd, struct stat* info);
int SysStat(const char* path, struct stat* info);
int SysLstat(const char* path, struct stat* info);
int SysAccess(const char* path, int mode);
// Starts `run` on a detached thread that takes no signals; false when none can start.
bool SysStartThread(void* (*run)(void*));

struct pollfd;
int SysPoll(struct pollfd* fds, unsigned long count, int timeoutMs);
struct termios;
int SysTcgetattr(int fd, struct termios* modes);
int SysTcsetattr(int fd, int actions, const struct termios* modes);
struct winsize;
int SysGetWindowSize(int fd, struct winsize* size);  // ioctl TIOCGWINSZ
