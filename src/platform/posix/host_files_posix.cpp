// The host file calls on POSIX systems, over the system-call seam (which the
// tests replace to make a chosen call fail). An interrupted call (EINTR)
// acts on a noted stop and is otherwise made again. The recording is read
// without blocking, each read that finds nothing waiting in a wait that also
// ends on a noted stop (waiting_posix.h), so that no stop waits for a writer.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/host_files.h"
#include "platform/posix/system_calls_posix.h"
#include "platform/posix/waiting_posix.h"
#include "platform/stop_requests.h"

namespace {

thread_local int lastError;  // the byte files' jobs make calls on a thread of their own
int wakeupRead = -1;   // the pipe the handlers write into when they note a stop
int wakeupWrite = -1;

// Makes `call` until it is not interrupted; on failure keeps errno.
template <typename Call>
auto Uninterrupted(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) {
      if (result < 0) lastError = errno;
      return result;
    }
    ActOnStopRequests();
  }
}

// Keeps `error` for LastHostError(); false.
bool Failed(int error) {
  lastError = error;
  return false;
}

HostFile Open(const char* name, int flags, mode_t mode) {
  return Uninterrupted([&] { return SysOpen(name, flags | O_CLOEXEC | O_NOCTTY, mode); });
}

// True when the directory part of `name` does not exist, which makes an
// ENOENT a missing path rather than a missing file. (A directory part that
// is a file gives ENOTDIR, not ENOENT.)
bool ParentMissing(const char* name) {
  std::string parent(name);
  size_t slash = parent.find_last_of('/');
  if (slash == std::string::npos) return false;
  parent.resize(slash == 0 ? 1 : slash);
  struct stat info;
  return SysStat(parent.c_str(), &info) != 0;
}

struct HostErrorCode {
  int hostError;
  int code;
};

// Host errors whose code does not depend on the direction of the transfer.
constexpr HostErrorCode kHostErrors[] = {
    {ENOENT, 2},  {ENOTDIR, 3},  {EMFILE, 4},  {ENFILE, 4},   {EACCES, 5},
    {EPERM, 5},   {EISDIR, 5},   {EROFS, 150}, {ENOSPC, kWriteIncomplete},
    {EDQUOT, kWriteIncomplete},  {EFBIG, kWriteIncomplete},
};
constexpr int kDeviceWriteFault = 160;
constexpr int kDeviceReadFault = 161;

}  // namespace

bool OpenWakePipe(int ends[2]) {
  if (pipe(ends) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    fcntl(ends[i], F_SETFD, FD_CLOEXEC);
    fcntl(ends[i], F_SETFL, O_NONBLOCK);
  }
  return true;
}

void WakePipe(int writeEnd) {
  const int saved = errno;
  const char byte = 0;
  if (write(writeEnd, &byte, 1) < 0) {
    // A full pipe wakes the wait all the same.
  }
  errno = saved;
}

void DrainWakePipe(int readEnd) {
  char drained[64];
  while (read(readEnd, drained, sizeof drained) > 0) {
  }
}

void OpenStopWakeup() {
  int ends[2];
  if (!OpenWakePipe(ends)) return;  // waits then watch their descriptor alone
  wakeupRead = ends[0];
  wakeupWrite = ends[1];
}

void WakeWaits() {
  if (wakeupWrite >= 0) WakePipe(wakeupWrite);
}

WaitResult WaitForDescriptor(int fd, short events, int timeoutMs) {
  struct pollfd waits[2] = {{fd, events, 0}, {wakeupRead, POLLIN, 0}};
  const int count = SysPoll(waits, 2, timeoutMs);
  if (count < 0 && errno != EINTR) {
    lastError = errno;
    return WaitResult::Failed;
  }
  if (count < 0 || waits[1].revents != 0) {
    if (wakeupRead >= 0) DrainWakePipe(wakeupRead);
    ActOnStopRequests();
    return WaitResult::Woken;
  }
  return count == 0 ? WaitResult::TimedOut : WaitResult::Ready;
}

// Opened without blocking: a FIFO then waits for its writer in a wait that a
// stop ends, and every read of it returns what has arrived (EAGAIN when
// nothing has). On Linux a FIFO that no writer has opened yet reports
// nothing, neither data nor a hang-up.
HostFile HostOpenForReading(const char* name) {
  const HostFile file = Open(name, O_RDONLY | O_NONBLOCK, 0);
  if (file < 0) return file;
  for (;;) {
    const WaitResult waited = WaitForDescriptor(static_cast<int>(file), POLLIN, -1);
    if (waited == WaitResult::Ready) return file;
    if (waited == WaitResult::Failed) {
      SysClose(static_cast<int>(file));
      return kNoHostFile;
    }
  }
}

// Exclusively and without following a link: the file is always a new one,
// and nothing a link points to is ever opened. A directory in the name's
// place fails as writing to a directory does.
HostFile HostCreate(const char* name) {
  const HostFile file = Open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (file == kNoHostFile && lastError == EEXIST) {
    struct stat info;
    if (SysLstat(name, &info) == 0 && S_ISDIR(info.st_mode)) lastError = EISDIR;
  }
  return file;
}

bool HostNameTaken(const char* name) {
  struct stat info;
  return SysLstat(name, &info) == 0 && !S_ISDIR(info.st_mode);
}

bool HostErase(const char* name) { return Uninterrupted([&] { return SysUnlink(name); }) == 0; }

ptrdiff_t HostRead(HostFile file, void* buffer, size_t count) {
  for (;;) {
    const ptrdiff_t got = Uninterrupted([&] { return SysRead(static_cast<int>(file), buffer, count); });
    if (got >= 0 || (lastError != EAGAIN && lastError != EWOULDBLOCK)) return got;
    if (WaitForDescriptor(static_cast<int>(file), POLLIN, -1) == WaitResult::Failed) return -1;
  }
}

ptrdiff_t HostReadIfReady(HostFile file, void* buffer, size_t count, bool& wouldWait) {
  const ptrdiff_t got = SysRead(static_cast<int>(file), buffer, count);
  wouldWait = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
  if (got < 0) lastError = errno;
  return got;
}

// An interrupted write of the output is made again at once: acting on a stop
// here would write the same buffer again from inside its own write. The
// stop is acted on at the run's next check, a moment later.
ptrdiff_t HostWrite(HostFile file, const void* buffer, size_t count) {
  for (;;) {
    const ptrdiff_t result = SysWrite(static_cast<int>(file), buffer, count);
    if (result >= 0 || errno != EINTR) {
      if (result < 0) lastError = errno;
      return result;
    }
  }
}

bool HostSeek(HostFile file, int64_t offset) {
  return Uninterrupted([&] { return SysSeek(static_cast<int>(file), static_cast<off_t>(offset), SEEK_SET); }) >= 0;
}

bool HostClose(HostFile file) {
  // After an interrupted close the descriptor is gone all the same: not made again.
  if (SysClose(static_cast<int>(file)) == 0 || errno == EINTR) return true;
  lastError = errno;
  return false;
}

bool HostIsSeekable(HostFile file) {
  struct stat info;
  return SysFstat(static_cast<int>(file), &info) == 0 && S_ISREG(info.st_mode);
}

bool HostCanOpenForReading(const char* name) {
  struct stat info;
  if (SysStat(name, &info) != 0) return Failed(errno);
  if (S_ISDIR(info.st_mode)) return Failed(EISDIR);
  if (S_ISSOCK(info.st_mode)) return Failed(ENXIO);  // what opening a socket gives
  // Opening a pipe would cut off a writer that waits on it, and opening a
  // device can act on it: those are judged by their permissions alone.
  if (!S_ISREG(info.st_mode)) return SysAccess(name, R_OK) == 0 || Failed(errno);
  int fd = SysOpen(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) return Failed(errno);
  SysClose(fd);
  return true;
}

bool HostNameExists(const char* name) {
  struct stat info;
  return SysLstat(name, &info) == 0;
}

bool HostNamesDevice(const char*) { return false; }  // devices are files like any other here

size_t FileNamePartStart(const char* name) {
  const char* slash = std::strrchr(name, '/');
  return slash == nullptr ? 0 : static_cast<size_t>(slash - name) + 1;
}

int LastHostError() { return lastError; }

size_t HostErrorText(int hostError, char* out, size_t capacity) {
  const char* text = std::strerror(hostError);
  size_t length = std::strlen(text);
  if (length > capacity) length = capacity;
  std::memcpy(out, text, length);
  return length;
}

bool HostDiskFull(int hostError) { return hostError == ENOSPC; }

int ErrorCodeFor(int hostError, IoDirection direction, const char* name) {
  if (hostError == ENOENT && name != nullptr && ParentMissing(name)) return 3;
  if (hostError == EIO) return direction == IoDirection::Writing ? kDeviceWriteFault : kDeviceReadFault;
  for (const HostErrorCode& entry : kHostErrors) {
    if (entry.hostError == hostError) return entry.code;
  }
  return hostError;
}

namespace {

constexpr int kEndingWriteMs = 250;  // the longest wait for room once a stop came while ending

// Each write waits first until the stream takes bytes, in a wait a stop
// ends, and then writes no more than a pipe takes at once. While the run
// ends on its own it waits as long as the reader takes; once a stop has
// been noted as well, at most kEndingWriteMs, and what does not go out by
// then is dropped (the status still tells).
int WriteAllTo(int fd, const char* text, size_t length) {
  while (length > 0) {
    const WaitResult waited = WaitForDescriptor(fd, POLLOUT, EndingInterrupted() ? kEndingWriteMs : -1);
    if (waited == WaitResult::Failed) return ErrorCodeFor(LastHostError(), IoDirection::Writing, nullptr);
    if (waited == WaitResult::TimedOut) return 0;
    if (waited != WaitResult::Ready) continue;
    ssize_t count = SysWrite(fd, text, length < PIPE_BUF ? length : PIPE_BUF);
    if (count < 0 && errno == EINTR) {
      ActOnStopRequests();
      if (EndingInterrupted()) return 0;  // a write that blocks after all
      continue;
    }
    if (count == 0) return kWriteIncomplete;
    if (count < 0) {
      lastError = errno;
      return ErrorCodeFor(errno, IoDirection::Writing, nullptr);
    }
    text += count;
    length -= static_cast<size_t>(count);
  }
  return 0;
}

}  // namespace

int WriteStandardOutput(const char* text, size_t length) { return WriteAllTo(STDOUT_FILENO, text, length); }

int WriteStandardError(const char* text, size_t length) { return WriteAllTo(STDERR_FILENO, text, length); }
