// Fault-injecting system calls of a POSIX host (see test_host.h).
#include "test_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_calls_posix.h"

namespace {
constexpr int kCalls = 6;
int countdown[kCalls];
int failWith[kCalls];

bool ShouldFail(SystemCall which) {
  int& left = countdown[static_cast<int>(which)];
  if (left == 0 || --left > 0) return false;
  errno = failWith[static_cast<int>(which)];
  return true;
}

int ErrorOf(HostFault fault) {
  switch (fault) {
    case HostFault::AccessDenied: return EACCES;
    case HostFault::DeviceFault: return EIO;
    case HostFault::DiskFull: return ENOSPC;
    case HostFault::WriteProtected: return EROFS;
    case HostFault::Unmapped: return ESPIPE;
  }
  return EINVAL;
}
}  // namespace

void FailSystemCall(SystemCall which, int nth, HostFault fault) {
  countdown[static_cast<int>(which)] = nth;
  failWith[static_cast<int>(which)] = ErrorOf(fault);
}

int UnmappedFaultCode() { return ESPIPE; }
int NameTooLongCode() { return ENAMETOOLONG; }
std::string WithLineFeeds(const std::string& written) { return written; }

void ClearSystemCallFaults() {
  for (int& left : countdown) left = 0;
}

int SysOpen(const char* path, int flags, mode_t mode) {
  return ShouldFail(SystemCall::Open) ? -1 : open(path, flags, mode);
}
ssize_t SysRead(int fd, void* buffer, size_t count) {
  return ShouldFail(SystemCall::Read) ? -1 : read(fd, buffer, count);
}
ssize_t SysWrite(int fd, const void* buffer, size_t count) {
  return ShouldFail(SystemCall::Write) ? -1 : write(fd, buffer, count);
}
off_t SysSeek(int fd, off_t offset, int whence) {
  return ShouldFail(SystemCall::Seek) ? -1 : lseek(fd, offset, whence);
}
int SysClose(int fd) {
  if (ShouldFail(SystemCall::Close)) {
    int error = errno;
    close(fd);  // the descriptor is gone either way, as on the host
    errno = error;
    return -1;
  }
  return close(fd);
}
int SysUnlink(const char* path) { return ShouldFail(SystemCall::Unlink) ? -1 : unlink(path); }
