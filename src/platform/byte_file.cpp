// Byte files over host file descriptors. Keeps a list of the open files so
// that every way out of the process can write what they still hold.
#include "platform/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/system_calls.h"

namespace {

constexpr int kMaxOpenFiles = 4;
ByteFile* openFiles[kMaxOpenFiles];
volatile sig_atomic_t flushInProgress = 0;

void Remember(ByteFile& file) {
  for (ByteFile*& slot : openFiles) {
    if (slot == nullptr) {
      slot = &file;
      return;
    }
  }
}

void Forget(ByteFile& file) {
  for (ByteFile*& slot : openFiles) {
    if (slot == &file) slot = nullptr;
  }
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
  return stat(parent.c_str(), &info) != 0;
}

[[noreturn]] void FailWithHostError(int hostError, IoDirection direction, const char* name,
                                    FailStep step) {
  bool parentMissing = hostError == ENOENT && name != nullptr && ParentMissing(name);
  FailRun(ErrorCodeFor(hostError, direction, parentMissing), step);
}

// Writes the buffered bytes; 0 when done, else the error code. A write that
// stops short is continued, so a full disk shows as the error that follows.
int WritePending(ByteFile& file) {
  size_t done = 0;
  int code = 0;
  flushInProgress = 1;
  while (done < file.end) {
    ssize_t count = SysWrite(file.fd, file.buffer + done, file.end - done);
    if (count > 0) {
      done += static_cast<size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      code = count == 0 ? kWriteIncomplete : ErrorCodeFor(errno, IoDirection::Writing, false);
      break;
    }
  }
  // After a failure the rest is dropped: the file keeps exactly what fitted,
  // and no later attempt writes behind the reported failure.
  file.end = 0;
  flushInProgress = 0;
  return code;
}

// Reads the next block; returns its size, 0 at the end of the file, -1 on error.
ssize_t ReadBlock(ByteFile& file) {
  ssize_t count;
  do {
    count = SysRead(file.fd, file.buffer, kByteFileBufferSize);
  } while (count < 0 && errno == EINTR);
  file.next = 0;
  file.end = count > 0 ? static_cast<size_t>(count) : 0;
  return count;
}

}  // namespace

void ResetByteFile(ByteFile& file) {
  file.fd = -1;
  file.writing = false;
  file.next = 0;
  file.end = 0;
  file.pendingError = 0;
}

bool CanOpenForReading(const char* name) {
  if (name[0] == '\0') return false;
  int fd = SysOpen(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) return false;
  struct stat info;
  bool isFile = fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
  SysClose(fd);
  return isFile;
}

void OpenByteFile(ByteFile& file, const char* name, FailStep step) {
  ResetByteFile(file);
  file.fd = SysOpen(name, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
  if (file.fd < 0) FailWithHostError(errno, IoDirection::Reading, name, step);
  Remember(file);
}

void CreateByteFile(ByteFile& file, const char* name, FailStep step) {
  ResetByteFile(file);
  file.fd = SysOpen(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (file.fd < 0) FailWithHostError(errno, IoDirection::Writing, name, step);
  file.writing = true;
  Remember(file);
}

void EraseFileByName(const char* name, FailStep step) {
  if (SysUnlink(name) != 0) FailWithHostError(errno, IoDirection::Writing, name, step);
}

uint8_t RefillAndReadByte(ByteFile& file, FailStep step) {
  if (file.pendingError != 0) {
    FailWithHostError(file.pendingError, IoDirection::Reading, nullptr, step);
  }
  ssize_t count = ReadBlock(file);
  if (count < 0) FailWithHostError(errno, IoDirection::Reading, nullptr, step);
  if (count == 0) FailRun(kReadPastEnd, step);
  return file.buffer[file.next++];
}

bool RefillAtEnd(ByteFile& file) {
  if (file.pendingError != 0) return false;
  ssize_t count = ReadBlock(file);
  if (count < 0) {
    // Not the end: the read that follows meets this error and reports it.
    file.pendingError = errno;
    return false;
  }
  return count == 0;
}

void FlushBuffer(ByteFile& file) {
  int code = WritePending(file);
  if (code != 0) FailRun(code, FailStep::WriteOutput);
}

void SeekByteFile(ByteFile& file, int64_t offset, FailStep step) {
  FlushBuffer(file);
  if (SysSeek(file.fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    FailWithHostError(errno, IoDirection::Writing, nullptr, step);
  }
}

void CloseByteFile(ByteFile& file, FailStep step) {
  bool writing = file.writing;
  if (writing) FlushBuffer(file);
  int fd = file.fd;
  Forget(file);
  ResetByteFile(file);
  if (SysClose(fd) != 0) {
    FailWithHostError(errno, writing ? IoDirection::Writing : IoDirection::Reading, nullptr,
                      step);
  }
}

int FlushOpenFiles() {
  for (ByteFile* file : openFiles) {
    if (file == nullptr || !file->writing || file->end == 0) continue;
    int code = WritePending(*file);
    if (code != 0) return code;
  }
  return 0;
}

void ReleaseOpenFiles() {
  for (ByteFile*& file : openFiles) {
    if (file == nullptr) continue;
    SysClose(file->fd);
    ResetByteFile(*file);
    file = nullptr;
  }
}

void FlushOpenFilesFromSignal() {
  if (flushInProgress) return;
  for (ByteFile* file : openFiles) {
    if (file == nullptr || !file->writing) continue;
    size_t done = 0;
    while (done < file->end) {
      ssize_t count = SysWrite(file->fd, file->buffer + done, file->end - done);
      if (count <= 0) break;
      done += static_cast<size_t>(count);
    }
  }
}
