// Fault-injecting system calls of a POSIX host (see test_host.h).
#include "test_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "platform/posix/system_calls_posix.h"
#include "platform/posix/waiting_posix.h"
#include "platform/stop_requests.h"

namespace {
// Stands between the program and the POSIX calls, so that a test can make a chosen call fail or
// shape how a file is read. FailSystemCall arms one fault for each kind of call, and the Sys
// functions that can fail ask ShouldFail before they make the real call. SysOpen notes the path
// and, under a chosen delivery, the descriptor; later reads and seeks look them up, and SysClose
// forgets them. All of this is file-wide state that outlasts a single run, so a test has to put it
// back.
constexpr int kCalls = kSystemCallKinds;
// The three markers are negative so that they can share failWith with real errno values, which are
// positive.
constexpr int kInterruptKey = -1;   // EINTR, the key noted first
constexpr int kKeyBeforeCall = -2;  // no failure: the key noted as its signal handler does
constexpr int kTermBeforeCall = -3;  // no failure: SIGTERM noted as its handler does
// Matching calls left until the fault; 0 means none is armed, so a fault that has fired is also
// disarmed.
int countdown[kCalls];
int failWith[kCalls];
std::string countedFile[kCalls];  // "" for calls on any file

// The names the open descriptors were opened by, for the faults that name a file.
constexpr int kMostNamed = 64;
std::string openedAs[kMostNamed];

// A descriptor out of range gives an empty name, which a fault set for a named file does not
// match.
const std::string& NameOf(int fd) {
  static const std::string unknown;
  return fd >= 0 && fd < kMostNamed ? openedAs[fd] : unknown;
}

// Matches whole trailing path parts: "SONG.MID" fits "/tmp/a/SONG.MID" but not
// "/tmp/a/MYSONG.MID". The equal-length test comes first, as there is then no character before the
// name to look at.
bool Names(const std::string& path, const std::string& file) {
  if (path.size() < file.size() || path.compare(path.size() - file.size(), file.size(), file) != 0) return false;
  return path.size() == file.size() || path[path.size() - file.size() - 1] == '/';
}

// Counts the call, made on `path`, towards the fault set for its kind.
bool ShouldFail(SystemCall which, const std::string& path = "") {
  const std::string& file = countedFile[static_cast<int>(which)];
  // Calls on other files return before the countdown and do not use it up.
  if (!file.empty() && !Names(path, file)) return false;
  int& left = countdown[static_cast<int>(which)];
  // With `nth` 2 the first matching call takes the count to 1 and goes through, the second takes
  // it to 0 and fails, and later ones find 0 and go through.
  if (left == 0 || --left > 0) return false;
  errno = failWith[static_cast<int>(which)];
  if (errno == kKeyBeforeCall || errno == kTermBeforeCall) {
    if (errno == kKeyBeforeCall) {
      RequestInterrupt();
    } else {
      RequestEndBySignal(SIGTERM);
    }
    WakeWaits();
    // The caller goes on to make the real call, with the stop already noted and the waits woken.
    return false;
  }
  if (errno == kInterruptKey) {
    RequestInterrupt();
    // Replaces the marker, so that the caller sees an ordinary interrupted call.
    errno = EINTR;
  }
  return true;
}

int ErrorOf(HostFault fault) {
  switch (fault) {
    case HostFault::AccessDenied: return EACCES;
    case HostFault::DeviceFault: return EIO;
    case HostFault::DiskFull: return ENOSPC;
    case HostFault::WriteProtected: return EROFS;
    case HostFault::Unmapped: return ESPIPE;
    case HostFault::Interrupted: return EINTR;
    case HostFault::InterruptKey: return kInterruptKey;
    case HostFault::KeyBeforeCall: return kKeyBeforeCall;
    case HostFault::TermBeforeCall: return kTermBeforeCall;
  }
  return EINVAL;
}

Delivery delivery = {"whole", 0, 0, false};
std::mt19937 sizes;
constexpr int kMostDelivered = 8;
// Free slots hold -1 because 0 is a valid descriptor.
int delivered[kMostDelivered] = {-1, -1, -1, -1, -1, -1, -1, -1};  // descriptors read under `delivery`

bool Delivered(int fd) {
  for (int entry : delivered) {
    // Without the check on `fd`, a descriptor of -1 would match a free slot.
    if (entry == fd && fd >= 0) return true;
  }
  return false;
}

void Track(int fd, bool on) {
  if (fd < 0) return;
  for (int& entry : delivered) {
    // Turning on takes the first free slot, turning off frees the one holding `fd`. With all eight
    // taken, a further descriptor is left untracked and is read as the host reads it.
    if (on ? entry == -1 : entry == fd) {
      entry = on ? fd : -1;
      return;
    }
  }
}

std::function<void()> afterSeek;
}  // namespace

void FailSystemCall(SystemCall which, int nth, HostFault fault, const std::string& file) {
  countdown[static_cast<int>(which)] = nth;
  countedFile[static_cast<int>(which)] = file;
  failWith[static_cast<int>(which)] = ErrorOf(fault);
}

int HostErrorOf(HostFault fault, SystemCall) { return ErrorOf(fault); }

int HostErrorOf(HostCondition condition) {
  switch (condition) {
    case HostCondition::NoSuchFile:
    // POSIX allows control characters in a name, so such a file is merely missing.
    case HostCondition::ControlCharacters:
    case HostCondition::NoSuchPath: return ENOENT;
    case HostCondition::PathThroughFile: return ENOTDIR;
    case HostCondition::DirectoryAsInput:
    case HostCondition::DirectoryAsOutput: return EISDIR;
  }
  return 0;
}

int UnmappedFaultCode() { return ESPIPE; }
int NameTooLongCode() { return ENAMETOOLONG; }
std::string WithLineFeeds(const std::string& written) { return written; }

// failWith can keep its old values, as it is read only when a countdown runs out. The delivery and
// the action after a seek are not reset here.
void ClearSystemCallFaults() {
  for (int& left : countdown) left = 0;
  for (std::string& file : countedFile) file.clear();
}

void DeliverReads(const Delivery& chosen) {
  delivery = chosen;
  // Seeding afresh makes the same delivery give the same series of read sizes each time.
  sizes.seed(chosen.seed);
}

void RunAfterNextSeek(const std::function<void()>& action) { afterSeek = action; }

int SysOpen(const char* path, int flags, mode_t mode) {
  if (ShouldFail(SystemCall::Open, path)) return -1;
  const int fd = open(path, flags, mode);
  if (fd >= 0 && fd < kMostNamed) openedAs[fd] = path;
  // The access mode is a field to be masked out, not a bit to test. Only files opened just for
  // reading are tracked, so output files are never shortened or made pipes.
  if (fd >= 0 && (flags & O_ACCMODE) == O_RDONLY && (delivery.chunk != 0 || delivery.pipe)) Track(fd, true);
  return fd;
}
ssize_t SysRead(int fd, void* buffer, size_t count) {
  if (ShouldFail(SystemCall::Read, NameOf(fd))) return -1;
  if (Delivered(fd) && delivery.chunk != 0) {
    // Seed 0 means a fixed size; otherwise chunk 9 gives 1 + (0 to 8), so 1 to 9 bytes. It is
    // never 0, which would look like the end of the file.
    size_t most = delivery.seed == 0 ? delivery.chunk : 1 + sizes() % delivery.chunk;
    if (count > most) count = most;
  }
  return read(fd, buffer, count);
}
ssize_t SysWrite(int fd, const void* buffer, size_t count) {
  return ShouldFail(SystemCall::Write, NameOf(fd)) ? -1 : write(fd, buffer, count);
}
off_t SysSeek(int fd, off_t offset, int whence) {
  if (ShouldFail(SystemCall::Seek, NameOf(fd))) return -1;
  if (Delivered(fd) && delivery.pipe) {
    errno = ESPIPE;
    return -1;
  }
  const off_t position = lseek(fd, offset, whence);
  if (position >= 0 && afterSeek) {
    // Copied and cleared before it runs, so that a seek inside the action does not start it again
    // and an action it sets for later is kept.
    const std::function<void()> action = afterSeek;
    afterSeek = nullptr;
    action();
  }
  return position;
}
int SysClose(int fd) {
  Track(fd, false);
  // A copy, not a reference, because the entry is cleared on the next line and ShouldFail still
  // needs the name.
  const std::string name = NameOf(fd);
  if (fd >= 0 && fd < kMostNamed) openedAs[fd].clear();
  if (ShouldFail(SystemCall::Close, name)) {
    // The real close may change errno, so the planted error is kept and put back.
    int error = errno;
    close(fd);  // the descriptor is gone either way, as on the host
    errno = error;
    return -1;
  }
  return close(fd);
}
int SysUnlink(const char* path) { return ShouldFail(SystemCall::Unlink, path) ? -1 : unlink(path); }
int SysFstat(int fd, struct stat* info) {
  const int result = fstat(fd, info);
  // Swaps only the file type for a pipe's and keeps the permission bits, in step with the seeks
  // that fail in SysSeek.
  if (result == 0 && Delivered(fd) && delivery.pipe) info->st_mode = (info->st_mode & static_cast<mode_t>(~S_IFMT)) | S_IFIFO;
  return result;
}
int SysStat(const char* path, struct stat* info) { return stat(path, info); }
int SysLstat(const char* path, struct stat* info) { return lstat(path, info); }
int SysAccess(const char* path, int mode) { return access(path, mode); }
// No second thread: the byte files' jobs are done when joined, in the order
// the run joins them, so that a planted failure meets the same call each time.
bool SysStartThread(void* (*)(void*)) { return false; }
int SysPoll(struct pollfd* fds, unsigned long count, int timeoutMs) {
  // No path is passed here or in the terminal calls below, so a fault armed with a file name does
  // not match them.
  return ShouldFail(SystemCall::Poll) ? -1 : poll(fds, static_cast<nfds_t>(count), timeoutMs);
}
int SysTcgetattr(int fd, struct termios* modes) {
  return ShouldFail(SystemCall::Tcgetattr) ? -1 : tcgetattr(fd, modes);
}
int SysTcsetattr(int fd, int actions, const struct termios* modes) {
  return ShouldFail(SystemCall::Tcsetattr) ? -1 : tcsetattr(fd, actions, modes);
}
int SysGetWindowSize(int fd, struct winsize* size) {
  return ShouldFail(SystemCall::WindowSize) ? -1 : ioctl(fd, TIOCGWINSZ, size);
}
