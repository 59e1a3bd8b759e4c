// What the tests need of the host system (test_host_posix.cpp,
// test_host_win32.cpp): its file calls, except that a chosen call can be made
// to fail with a chosen error, named by what it means so that one table
// serves every host, and that a file opened for reading can be delivered in
// short reads, as a pipe; its own error numbers; its line ends.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

enum class SystemCall {
  Open, Read, Write, Seek, Close, Unlink,
  Poll,        // the waits for a descriptor (POSIX)
  Tcsetattr,   // setting the terminal's modes (POSIX)
  Tcgetattr,   // reading them, which tells a terminal from anything else (POSIX)
  WindowSize,  // asking the terminal for its rows and columns (POSIX)
};
inline constexpr int kSystemCallKinds = static_cast<int>(SystemCall::WindowSize) + 1;

enum class HostFault {
  AccessDenied,    // 5
  DeviceFault,     // 161 reading, 160 writing
  DiskFull,        // 101
  WriteProtected,  // 150
  Unmapped,        // an error with no code of the program's: its own number
  Interrupted,     // POSIX: EINTR, as a signal that the run goes on after gives
  InterruptKey,    // POSIX: EINTR after the interrupt key is noted
  KeyBeforeCall,   // POSIX: the key noted and the waits woken just before the call, which is made
  TermBeforeCall,  // POSIX: SIGTERM noted (as its handler notes it) just before the call, which is made
};

// The `nth` call of `which` from now on (1 = the next) fails with `fault`.
// With a `file`, only the calls on that file count: an open or an erase of a
// path that ends in the name, a read, write, seek or close of what such an
// open gave; so a table row names the file it means, and a change in the
// order of the calls on other files cannot make it test another step.
void FailSystemCall(SystemCall which, int nth, HostFault fault, const std::string& file = "");
void ClearSystemCallFaults();

// How reads of a file opened for reading deliver its bytes: as the host reads
// them (`chunk` 0), at most `chunk` bytes a read, or (with a `seed`) a size
// from 1 to `chunk` drawn afresh for each read. As a `pipe` the file is not
// seekable and a seek on it fails as on a pipe.
struct Delivery {
  const char* what;
  size_t chunk;
  unsigned seed;
  bool pipe;
};
// From now on, for the files opened from now on; a delivery with `chunk` 0
// and no `pipe` puts back the host's own reads.
void DeliverReads(const Delivery& delivery);
// The ways every stream is held to: whole, 1 byte at a time as a pipe,
// random chunks as a pipe, random chunks from a seekable file.
inline constexpr Delivery kDeliveries[] = {
    {"whole", 0, 0, false},
    {"1 byte a read from a pipe", 1, 0, true},
    {"random reads from a pipe", 9, 12, true},
    {"random reads from a file", 70000, 34, false},
};

// Delivers reads as `delivery` while it lasts, then as the host reads them.
struct DeliveredAs {
  explicit DeliveredAs(const Delivery& delivery) { DeliverReads(delivery); }
  ~DeliveredAs() { DeliverReads(kDeliveries[0]); }
  DeliveredAs(const DeliveredAs&) = delete;
  DeliveredAs& operator=(const DeliveredAs&) = delete;
};

// Runs `action` once, right after the next seek that succeeds.
void RunAfterNextSeek(const std::function<void()>& action);

// The host's own numbers: of the Unmapped fault, and for a file name that is
// too long (0 where the host's answer varies: any code of its own).
int UnmappedFaultCode();
int NameTooLongCode();

// The host's error behind a fault made to happen at `which`, and behind the
// real failures the tests meet.
int HostErrorOf(HostFault fault, SystemCall which);
enum class HostCondition {
  NoSuchFile,         // the input is missing
  ControlCharacters,  // the input's name holds control characters, and no such file exists
  NoSuchPath,         // a directory of the output's path is missing
  PathThroughFile,    // a directory of the output's path is a file
  DirectoryAsInput,   // the input is a directory
  DirectoryAsOutput,  // the output is a directory
};
int HostErrorOf(HostCondition condition);

// Text written to standard output with the host's line ends as LF.
std::string WithLineFeeds(const std::string& written);
