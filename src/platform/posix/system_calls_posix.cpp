// The real host calls behind the byte files.
#include "platform/posix/system_calls_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

int SysOpen(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }
ssize_t SysRead(int fd, void* buffer, size_t count) { return read(fd, buffer, count); }
ssize_t SysWrite(int fd, const void* buffer, size_t count) { return write(fd, buffer, count); }
off_t SysSeek(int fd, off_t offset, int whence) { return lseek(fd, offset, whence); }
int SysClose(int fd) { return close(fd); }
int SysUnlink(const char* path) { return unlink(path); }
int SysFstat(int fd, struct stat* info) { return fstat(fd, info); }
int SysStat(const char* path, struct stat* info) { return stat(path, info); }
int SysLstat(const char* path, struct stat* info) { return lstat(path, info); }
int SysAccess(const char* path, int mode) { return access(path, mode); }

int SysPoll(struct pollfd* fds, unsigned long count, int timeoutMs) {
  return poll(fds, static_cast<nfds_t>(count), timeoutMs);
}
int SysTcgetattr(int fd, struct termios* modes) { return tcgetattr(fd, modes); }
int SysTcsetattr(int fd, int actions, const struct termios* modes) { return tcsetattr(fd, actions, modes); }
int SysGetWindowSize(int fd, struct winsize* size) { return ioctl(fd, TIOCGWINSZ, size); }
