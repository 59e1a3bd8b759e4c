// Byte files: a file read or written one byte per operation, buffered so that
// a byte costs no host call. Every failure stops the run at the operation that
// meets it (FailRun) with the caller's step; bytes written before any stop
// reach the file, since every way out flushes them first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/failure.h"
#include "platform/host_files.h"
#include "platform/host_jobs.h"

constexpr size_t kByteFileBufferSize = 128 * 1024;

struct ByteFile {
  std::string name;     // as opened or created, for the failures' lines
  HostFile host;        // kNoHostFile when closed
  bool writing;         // opened by CreateByteFile
  bool seekable;        // reading: can go back to an earlier position
  size_t next;          // reading: index of the next unread byte
  size_t end;           // reading: bytes held; writing: bytes waiting to be written
  int64_t bufferStart;  // the file offset of buffer[0]
  int64_t sizeLimit;    // writing: the file may not grow past this size
  int pendingError;     // a read error met by the end-of-file test, reported by the next read
  // Copies handed over (host_jobs.h): a file on disk being read has its next
  // block read ahead into the buffer not in use; an output that writes behind
  // has its last full buffer written while the run fills the other.
  bool readsAhead;
  bool writesBehind;
  bool jobInFlight;  // `job` handed over and not yet joined
  HostJob job;
  unsigned char* buffer;  // one of the two below
  // On cache lines: reads into a buffer off one ran several times slower.
  alignas(64) unsigned char storage[2][kByteFileBufferSize];
};

// Puts `file` into its closed state.
void ResetByteFile(ByteFile& file);

void OpenByteFile(ByteFile& file, const char* name, FailStep step);
// Creates the output file (HostCreate).
void CreateByteFile(ByteFile& file, const char* name, FailStep step);
void EraseFileByName(const char* name, FailStep step);
// Moves to an absolute offset; a file being read then reads on from there.
void SeekByteFile(ByteFile& file, int64_t offset, FailStep step);
void CloseByteFile(ByteFile& file, FailStep step);

// A write that would make the file larger than `size` fails as a full disk
// does (101), after the bytes that fit.
void SetSizeLimit(ByteFile& file, int64_t size);

// From here on each full buffer of the output `file` is written while the run
// fills the other, where the host can (HostJobsAvailable). A failed write is
// then met when the next buffer is handed over, or on any way out, and is
// the failure reported; the bytes filled since are dropped, so the file keeps
// exactly what fitted. Not for a run that shows its progress between writes.
void WriteBehind(ByteFile& file);

// A file being read that can go back to an earlier position (not a pipe).
inline bool CanReadAgain(const ByteFile& file) { return file.seekable; }

// The offset of the next byte ReadByte gives.
inline int64_t ReadPosition(const ByteFile& file) { return file.bufferStart + static_cast<int64_t>(file.next); }
// The offset of the next byte WriteByte writes.
inline int64_t WritePosition(const ByteFile& file) { return file.bufferStart + static_cast<int64_t>(file.end); }

// The slow paths of the operations below: the next block of the file, and
// writing out what the buffer holds. They are where a run that reads and
// writes without pause notices a stop request.
uint8_t RefillAndReadByte(ByteFile& file, FailStep step);
bool RefillAndTestEnd(ByteFile& file);
void FlushBuffer(ByteFile& file);
// Reads the next block into an empty buffer; at the end of the file the run
// stops (read past the end).
void RefillByteFile(ByteFile& file, FailStep step);

inline uint8_t ReadByte(ByteFile& file, FailStep step) {
  if (file.next < file.end) return file.buffer[file.next++];
  return RefillAndReadByte(file, step);
}

// End-of-file test: true when every byte of the file has been read.
inline bool AtEndOfFile(ByteFile& file) {
  if (file.next < file.end) return false;
  return RefillAndTestEnd(file);
}

inline void WriteByte(ByteFile& file, uint8_t byte) {
  if (file.end == kByteFileBufferSize) FlushBuffer(file);
  file.buffer[file.end++] = byte;
}

// Windows on the buffers, for code that decodes or encodes many bytes at a
// time: the bytes of the input buffer not yet read, and the free room of the
// output buffer. Bytes count as read once consumed, as written once committed;
// an empty window is refilled or flushed by the operations above.
struct ReadWindow {
  const uint8_t* bytes;
  size_t size;
};
struct WriteWindow {
  uint8_t* bytes;
  size_t size;
};

inline ReadWindow UnreadBytes(const ByteFile& file) { return {file.buffer + file.next, file.end - file.next}; }
inline void ConsumeBytes(ByteFile& file, size_t count) { file.next += count; }
inline WriteWindow FreeRoom(ByteFile& file) {
  return {file.buffer + file.end, kByteFileBufferSize - file.end};
}
inline void CommitBytes(ByteFile& file, size_t count) { file.end += count; }

// Writes `count` bytes, a buffer at a time.
void WriteBlock(ByteFile& file, const uint8_t* bytes, size_t count);

// Writes what every open output file holds in its buffer. Returns 0, or the
// error code of the write that failed.
int FlushOpenFiles();

// Waits for every output's write in flight (WriteBehind); one that failed
// stops the run now (FailRun). For a read that can wait, and for a stop that
// ends the run: without the second thread that write would have failed, and
// stopped the run, before either.
void SettleWritesInFlight();

// Closes every open file without reporting anything (after FlushOpenFiles).
void ReleaseOpenFiles();

// The open file being written (`writing`) or read, or null.
const ByteFile* OpenFileOf(bool writing);
