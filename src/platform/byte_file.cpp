// Byte files over the host's file calls. Keeps a list of the open files so
// that every way out of the process can write what they still hold.
#include "platform/byte_file.h"

#include <cstring>

#include "platform/host_jobs.h"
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

// Notes a write that stopped with `position` bytes in the file; returns its
// error code. A write that takes nothing, with no error of the host's
// (`hostError` 0), is a full disk.
int WriteFailed(const ByteFile& file, int64_t position, int hostError) {
  NoteFailure(hostError == 0 ? FailureCause::Unknown : FailureCause::HostError, file.name.c_str(), position,
              hostError);
  return hostError == 0 ? kWriteIncomplete : ErrorCodeFor(hostError, IoDirection::Writing, nullptr);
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
      code = WriteFailed(file, file.bufferStart, count == 0 ? 0 : LastHostError());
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

inline unsigned char* SpareBuffer(ByteFile& file) {
  return file.buffer == file.storage[0] ? file.storage[1] : file.storage[0];
}

void HandOverJob(ByteFile& file, unsigned char* bytes, size_t count, int64_t start) {
  file.job.host = file.host;
  file.job.bytes = bytes;
  file.job.count = count;
  file.job.writing = file.writing;
  file.job.start = start;
  StartHostJob(file.job);
  file.jobInFlight = true;
}

// Waits for the file's job; false when none was in flight.
bool JoinJob(ByteFile& file) {
  if (!file.jobInFlight) return false;
  JoinHostJob(file.job);
  file.jobInFlight = false;
  return true;
}

// A block read ahead that the run no longer wants: before a seek or a close.
void DropReadAhead(ByteFile& file) {
  if (!file.jobInFlight) return;
  DropHostJob(file.job);
  file.jobInFlight = false;
}

// Waits for the output's write in flight; 0, or the error code of its
// failure (noted). The bytes filled since are
// dropped, so that the file keeps exactly what fitted.
int JoinWrite(ByteFile& file) {
  if (!JoinJob(file) || !file.job.failed) return 0;
  file.end = 0;
  file.writesBehind = false;
  return WriteFailed(file, file.job.start + static_cast<int64_t>(file.job.done), file.job.hostError);
}

// Writes everything the output holds and waits for it, the write in flight first.
int DrainWrites(ByteFile& file) {
  const int code = JoinWrite(file);
  return code != 0 ? code : WritePending(file);
}

// Before a seek or the close: the output written out, a read ahead dropped.
void SettleJobs(ByteFile& file) {
  if (!file.writing) return DropReadAhead(file);
  ActOnStopRequests();
  const int code = DrainWrites(file);
  if (code != 0) FailRun(code, FailStep::WriteOutput);
}

// Reads the next block; returns its size, 0 at the end of the file, or -1
// with the host's error in `hostError`. A file read ahead takes the block
// read while the run decoded the last one (the first time, and after a seek,
// it reads this one now) and asks at once for the block after it.
ptrdiff_t ReadBlock(ByteFile& file, int& hostError) {
  ActOnStopRequests();
  file.bufferStart += static_cast<int64_t>(file.end);
  file.next = 0;
  file.end = 0;
  if (file.readsAhead) {
    if (!file.jobInFlight) HandOverJob(file, SpareBuffer(file), kByteFileBufferSize, 0);
    JoinJob(file);
    if (!file.job.wouldWait) {
      if (file.job.failed) {
        hostError = file.job.hostError;
        return -1;
      }
      file.buffer = file.job.bytes;
      file.end = file.job.done;
      if (file.end > 0) HandOverJob(file, SpareBuffer(file), kByteFileBufferSize, 0);
      return static_cast<ptrdiff_t>(file.end);
    }
    // Nothing to read yet: a file whose reads wait for data. From now on the
    // run reads it itself, in waits that a stop ends.
    file.readsAhead = false;
    ActOnStopRequests();
  }
  SettleWritesInFlight();  // the read may wait: a pipe, or a file whose reads wait for data
  const ptrdiff_t count = HostRead(file.host, file.buffer, kByteFileBufferSize);
  if (count < 0) hostError = LastHostError();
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
  file.readsAhead = false;
  file.writesBehind = false;
  file.jobInFlight = false;
  file.buffer = file.storage[0];
}

void OpenByteFile(ByteFile& file, const char* name, FailStep step) {
  ResetByteFile(file);
  file.name = name;
  file.host = HostOpenForReading(name);
  if (file.host == kNoHostFile) FailWithHostError(LastHostError(), IoDirection::Reading, file.name, -1, step);
  file.seekable = HostIsSeekable(file.host);
  file.readsAhead = file.seekable && HostJobsAvailable();  // a file on disk, never a pipe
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

void WriteBehind(ByteFile& file) { file.writesBehind = HostJobsAvailable(); }

uint8_t RefillAndReadByte(ByteFile& file, FailStep step) {
  RefillByteFile(file, step);
  return file.buffer[file.next++];
}

void RefillByteFile(ByteFile& file, FailStep step) {
  if (file.pendingError != 0) {
    FailWithHostError(file.pendingError, IoDirection::Reading, file.name, ReadPosition(file), step);
  }
  int hostError = 0;
  const ptrdiff_t count = ReadBlock(file, hostError);
  if (count < 0) FailWithHostError(hostError, IoDirection::Reading, file.name, ReadPosition(file), step);
  if (count == 0) {
    NoteFailure(FailureCause::EndOfFile, file.name.c_str(), ReadPosition(file), 0);
    FailRun(kReadPastEnd, step);
  }
}

bool RefillAndTestEnd(ByteFile& file) {
  if (file.pendingError != 0) return false;
  int hostError = 0;
  const ptrdiff_t count = ReadBlock(file, hostError);
  if (count < 0) {
    // Not the end: the read that follows meets this error and reports it.
    file.pendingError = hostError;
    return false;
  }
  return count == 0;
}

void FlushBuffer(ByteFile& file) {
  ActOnStopRequests();
  int code = JoinWrite(file);
  // A buffer that would cross the size limit is written at once, where its
  // failure is met.
  if (code == 0 && file.writesBehind && file.end > 0 && WritePosition(file) <= file.sizeLimit) {
    HandOverJob(file, file.buffer, file.end, file.bufferStart);
    file.buffer = SpareBuffer(file);
    file.bufferStart += static_cast<int64_t>(file.end);
    file.end = 0;
    return;
  }
  if (code == 0) code = WritePending(file);
  if (code != 0) FailRun(code, FailStep::WriteOutput);
}

void SeekByteFile(ByteFile& file, int64_t offset, FailStep step) {
  SettleJobs(file);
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
  SettleJobs(file);
  const IoDirection direction = DirectionOf(file);
  const std::string name = file.name;
  HostFile host = file.host;
  Forget(file);
  ResetByteFile(file);
  if (!HostClose(host)) FailWithHostError(LastHostError(), direction, name, -1, step);
}

int FlushOpenFiles() {
  for (ByteFile* file : openFiles) {
    if (file == nullptr || !file->writing) continue;
    const int code = DrainWrites(*file);
    if (code != 0) return code;
  }
  return 0;
}

void SettleWritesInFlight() {
  for (ByteFile* file : openFiles) {
    if (file == nullptr || !file->writing || !file->jobInFlight) continue;
    const int code = JoinWrite(*file);
    if (code != 0) FailRun(code, FailStep::WriteOutput);
  }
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
    // A failed write was reported by FlushOpenFiles, or is lost; a read ahead is left behind.
    if (file->writing) JoinJob(*file);
    if (file->jobInFlight) AbandonHostJob(file->job);
    HostClose(file->host);
    ResetByteFile(*file);
    file = nullptr;
  }
}
