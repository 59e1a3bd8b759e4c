// The real host calls behind the byte files.
#include "platform/posix/system_calls_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// None of these wrappers retries or translates a result: errno stays as the host call set it, and
// callers such as Uninterrupted test it for EINTR.
int SysOpen(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }
ssize_t SysRead(int fd, void* buffer, size_t count) { return read(fd, buffer, count); }
ssize_t SysWrite(int fd, const void* buffer, size_t count) { return write(fd, buffer, count); }
off_t SysSeek(int fd, off_t offset, int whence) { return lseek(fd, offset, whence); }
int SysClose(int fd) { return close(fd); }
int SysUnlink(const char* path) { return unlink(path); }
int SysFstat(int fd, struct stat* info) { return fstat(fd, info); }
int SysStat(const char* path, struct stat* info) { return stat(path, info); }
// Reports on a link itself, so HostCreate and HostNameTaken see even a link whose target is
// missing.
int SysLstat(const char* path, struct stat* info) { return lstat(path, info); }
int SysAccess(const char* path, int mode) { return access(path, mode); }

// Every signal is blocked while the thread starts, so that it takes none:
// they all go to the run's own thread, which acts on them.
bool SysStartThread(void* (*run)(void*)) {
  sigset_t all, before;
  sigfillset(&all);
  // A new thread inherits its creator's mask, so blocking must come before pthread_create.
  if (pthread_sigmask(SIG_SETMASK, &all, &before) != 0) return false;
  bool started = false;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) == 0) {
    pthread_t thread;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    // pthread_create returns an error number, not -1 with errno, hence the test against 0.
    started = pthread_create(&thread, &attributes, run, nullptr) == 0;
    pthread_attr_destroy(&attributes);
  }
  // Reached whether or not the thread started; otherwise the calling thread would keep every
  // signal blocked.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

int SysPoll(struct pollfd* fds, unsigned long count, int timeoutMs) {
  // poll skips entries with a negative descriptor, so WaitForDescriptor still works while
  // wakeupRead is -1.
  return poll(fds, static_cast<nfds_t>(count), timeoutMs);
}
int SysTcgetattr(int fd, struct termios* modes) { return tcgetattr(fd, modes); }
int SysTcsetattr(int fd, int actions, const struct termios* modes) { return tcsetattr(fd, actions, modes); }
int SysGetWindowSize(int fd, struct winsize* size) { return ioctl(fd, TIOCGWINSZ, size); }
