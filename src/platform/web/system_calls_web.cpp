// The host calls behind the byte files in the web page, on the module's
// in-memory file system. A conversion runs on the page's only thread, so the
// reads give the page its turn now and then: the page draws, takes the stop
// button and Ctrl-C (noted here as the interrupt key, which the run acts on
// at its next buffer refill), and shows how much of the recording was read.
#include <emscripten.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/system_calls_posix.h"
#include "platform/stop_requests.h"

namespace {

constexpr double kTurnEveryMs = 40;

double lastTurn;  // 0 until the first read: a short conversion takes no turn
long long bytesRead;

// Lets the page run; true when the interrupt key was pressed meanwhile.
EM_ASYNC_JS(int, WebPageTurn, (double bytes), { return await Module.tapemillPageTurn(bytes) ? 1 : 0; });

void GivePageATurn(ssize_t count) {
  bytesRead += count;
  const double now = emscripten_get_now();
  if (lastTurn == 0) lastTurn = now;
  if (now - lastTurn < kTurnEveryMs) return;
  if (WebPageTurn(static_cast<double>(bytesRead)) != 0) RequestInterrupt();
  lastTurn = emscripten_get_now();
}

}  // namespace

int SysOpen(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }

ssize_t SysRead(int fd, void* buffer, size_t count) {
  const ssize_t result = read(fd, buffer, count);
  if (result > 0) GivePageATurn(result);
  return result;
}

ssize_t SysWrite(int fd, const void* buffer, size_t count) { return write(fd, buffer, count); }
off_t SysSeek(int fd, off_t offset, int whence) { return lseek(fd, offset, whence); }
int SysClose(int fd) { return close(fd); }
int SysUnlink(const char* path) { return unlink(path); }
int SysFstat(int fd, struct stat* info) { return fstat(fd, info); }
int SysStat(const char* path, struct stat* info) { return stat(path, info); }
int SysLstat(const char* path, struct stat* info) { return lstat(path, info); }
int SysAccess(const char* path, int mode) { return access(path, mode); }
// The page's module runs on one thread: the byte files' jobs are done when joined.
bool SysStartThread(void* (*)(void*)) { return false; }

// The in-memory file system's files are always ready: a wait returns at once.
int SysPoll(struct pollfd* fds, unsigned long count, int timeoutMs) {
  return poll(fds, static_cast<nfds_t>(count), timeoutMs);
}
