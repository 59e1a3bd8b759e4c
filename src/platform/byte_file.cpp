// Byte files over the host's file calls. Keeps a list of the open files so
// that every way out of the process can write what they still hold.
#include "platform/byte_file.h"

#include <cstring>

#include "platform/stop_requests.h"

namespace {

constexpr int kMaxOpenFiles = 4;
ByteFile* openFiles[kMaxOpenFiles];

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

// `position` is where the operation stood in the file, or -1.
[[noreturn]] void FailWithHostError(int hostError, IoDirection direction, const std::string& name,
                                    int64_t position, FailStep step) {
  NoteFailure(FailureCause::HostError, name.c_str(), position, hostError);
  FailRun(ErrorCodeFor(hostError, direction, name.c_str()), step);
}

inline IoDirection DirectionOf(const ByteFile& file) {
  return file.writing ? IoDirection::Writing : IoDirection::Reading;
}

// Writes the buffered bytes, those that fit the size limit; 0 when done, else
// the error code. A write that stops short is continued, so a full disk shows
// as the error that follows. What went out leaves the buffer at once, so that
// a stop acted on inside a write flushes only the rest.
int WritePending(ByteFile& file) {
  size_t allowed = file.end;
  if (file.bufferStart + static_cast<int64_t>(allowed) > file.sizeLimit) {
    allowed = file.sizeLimit > file.bufferStart ? static_cast<size_t>(file.sizeLimit - file.bufferStart) : 0;
  }
  int code = 0;
  while (allowed > 0) {
    ptrdiff_t count = HostWrite(file.host, file.buffer, allowed);
    if (count <= 0) {
      // A write that takes nothing is a full disk with no error of the host's.
      const FailureCause cause = count == 0 ? FailureCause::Unknown : FailureCause::HostError;
      code = count == 0 ? kWriteIncomplete : ErrorCodeFor(LastHostError(), IoDirection::Writing, nullptr);
      NoteFailure(cause, file.name.c_str(), file.bufferStart, LastHostError());
      break;
    }
    const size_t done = static_cast<size_t>(count);
    file.end -= done;
    if (file.end > 0) std::memmove(file.buffer, file.buffer + done, file.end);
    file.bufferStart += count;
    allowed -= done;
  }
  if (code == 0 && file.end > 0) {
    code = kWriteIncomplete;
    NoteFailure(FailureCause::SizeLimit, file.name.c_str(), file.sizeLimit, 0);
  }
  // After a failure the rest is dropped: the file keeps exactly what fitted,
  // and no later attempt writes behind the reported failure.
  file.end = 0;
  return code;
}

// Reads the next block; returns its size, 0 at the end of the file, -1 on error.
ptrdiff_t ReadBlock(ByteFile& file) {
  ActOnStopRequests();
  file.bufferStart += static_cast<int64_t>(file.end);
  ptrdiff_t count = HostRead(file.host, file.buffer, kByteFileBufferSize);
  file.next = 0;
  file.end = count > 0 ? static_cast<size_t>(count) : 0;
  return count;
}

}  // namespace

void ResetByteFile(ByteFile& file) {
  file.name.clear();
  file.host = kNoHostFile;
  file.writing = false;
  file.seekable = false;
  file.next = 0;
  file.end = 0;
  file.bufferStart = 0;
  file.sizeLimit = INT64_MAX;
  file.pendingError = 0;
}

void OpenByteFile(ByteFile& file, const char* name, FailStep step) {
  ResetByteFile(file);
  file.name = name;
  file.host = HostOpenForReading(name);
  if (file.host == kNoHostFile) FailWithHostError(LastHostError(), IoDirection::Reading, file.name, -1, step);
  file.seekable = HostIsSeekable(file.host);
  Remember(file);
}

void CreateByteFile(ByteFile& file, const char* name, FailStep step) {
  ResetByteFile(file);
  file.name = name;
  file.host = HostCreate(name);
  if (file.host == kNoHostFile) FailWithHostError(LastHostError(), IoDirection::Writing, file.name, -1, step);
  file.writing = true;
  Remember(file);
}

void EraseFileByName(const char* name, FailStep step) {
  if (!HostErase(name)) FailWithHostError(LastHostError(), IoDirection::Writing, name, -1, step);
}

void SetSizeLimit(ByteFile& file, int64_t size) { file.sizeLimit = size; }

uint8_t RefillAndReadByte(ByteFile& file, FailStep step) {
  RefillByteFile(file, step);
  return file.buffer[file.next++];
}

void RefillByteFile(ByteFile& file, FailStep step) {
  if (file.pendingError != 0) {
    FailWithHostError(file.pendingError, IoDirection::Reading, file.name, ReadPosition(file), step);
  }
  ptrdiff_t count = ReadBlock(file);
  if (count < 0) FailWithHostError(LastHostError(), IoDirection::Reading, file.name, ReadPosition(file), step);
  if (count == 0) {
    NoteFailure(FailureCause::EndOfFile, file.name.c_str(), ReadPosition(file), 0);
    FailRun(kReadPastEnd, step);
  }
}

bool RefillAndTestEnd(ByteFile& file) {
  if (file.pendingError != 0) return false;
  ptrdiff_t count = ReadBlock(file);
  if (count < 0) {
    // Not the end: the read that follows meets this error and reports it.
    file.pendingError = LastHostError();
    return false;
  }
  return count == 0;
}

void FlushBuffer(ByteFile& file) {
  ActOnStopRequests();
  int code = WritePending(file);
  if (code != 0) FailRun(code, FailStep::WriteOutput);
}

void SeekByteFile(ByteFile& file, int64_t offset, FailStep step) {
  if (file.writing) FlushBuffer(file);
  if (!HostSeek(file.host, offset)) FailWithHostError(LastHostError(), DirectionOf(file), file.name, offset, step);
  file.bufferStart = offset;
  file.next = 0;
  file.end = 0;
  file.pendingError = 0;
}

void WriteBlock(ByteFile& file, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    if (file.end == kByteFileBufferSize) FlushBuffer(file);
    const WriteWindow target = FreeRoom(file);
    const size_t size = count < target.size ? count : target.size;
    std::memcpy(target.bytes, bytes, size);
    CommitBytes(file, size);
    bytes += size;
    count -= size;
  }
}

void CloseByteFile(ByteFile& file, FailStep step) {
  if (file.writing) FlushBuffer(file);
  const IoDirection direction = DirectionOf(file);
  const std::string name = file.name;
  HostFile host = file.host;
  Forget(file);
  ResetByteFile(file);
  if (!HostClose(host)) FailWithHostError(LastHostError(), direction, name, -1, step);
}

int FlushOpenFiles() {
  for (ByteFile* file : openFiles) {
    if (file == nullptr || !file->writing || file->end == 0) continue;
    int code = WritePending(*file);
    if (code != 0) return code;
  }
  return 0;
}

const ByteFile* OpenFileOf(bool writing) {
  for (const ByteFile* file : openFiles) {
    if (file != nullptr && file->writing == writing) return file;
  }
  return nullptr;
}

void ReleaseOpenFiles() {
  for (ByteFile*& file : openFiles) {
    if (file == nullptr) continue;
    HostClose(file->host);
    ResetByteFile(*file);
    file = nullptr;
  }
}
