// What the tests need of the host system (test_host_posix.cpp,
// test_host_win32.cpp): its file calls, except that a chosen call can be made
// to fail with a chosen error, named by what it means so that one table
// serves every host; its own error numbers; its line ends.
#pragma once

#include <string>

enum class SystemCall { Open, Read, Write, Seek, Close, Unlink };

enum class HostFault {
  AccessDenied,    // 5
  DeviceFault,     // 161 reading, 160 writing
  DiskFull,        // 101
  WriteProtected,  // 150
  Unmapped,        // an error with no code of the program's: its own number
};

// The `nth` call of `which` from now on (1 = the next) fails with `fault`.
void FailSystemCall(SystemCall which, int nth, HostFault fault);
void ClearSystemCallFaults();

// The host's own numbers: of the Unmapped fault, and for a file name that is
// too long (0 where the host's answer varies: any code of its own).
int UnmappedFaultCode();
int NameTooLongCode();

// Text written to standard output with the host's line ends as LF.
std::string WithLineFeeds(const std::string& written);
