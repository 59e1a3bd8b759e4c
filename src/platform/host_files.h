// The host system's file calls behind the byte files, one variant for POSIX
// systems (host_files_posix.cpp) and one for Windows (host_files_win32.cpp),
// chosen at link time. Names are UTF-8. A call that fails leaves the host's
// error number for LastHostError(); a call the run waits in acts on a noted
// stop when it is interrupted, and otherwise never fails for that reason.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/failure.h"

using HostFile = intptr_t;
constexpr HostFile kNoHostFile = -1;

// Open for reading only; create for writing; kNoHostFile on failure. On
// POSIX systems the create makes a new file and fails where anything stands
// under the name; on Windows it also makes a new file, putting it in the place
// of a link that stands there (the erase leaves links to it).
HostFile HostOpenForReading(const char* name);
HostFile HostCreate(const char* name);
// True when something that is not a directory stands under `name`, to be
// erased before the create: a file, or a symbolic link (dangling or not,
// whatever it points to). Failures are not reported.
bool HostNameTaken(const char* name);
bool HostErase(const char* name);
// Bytes transferred (a read gives 0 at the end of the file), or -1.
ptrdiff_t HostRead(HostFile file, void* buffer, size_t count);
ptrdiff_t HostWrite(HostFile file, const void* buffer, size_t count);
// As HostRead, for a read made beside the run (host_jobs.h): it never waits
// and never acts on a stop. `wouldWait` tells a read that found nothing to
// read yet (a file whose reads wait for data, as a kernel's log does), which
// the run then makes itself, in a wait that a stop ends.
ptrdiff_t HostReadIfReady(HostFile file, void* buffer, size_t count, bool& wouldWait);
bool HostSeek(HostFile file, int64_t offset);
bool HostClose(HostFile file);
// A file that can be read again after a seek (a regular file, not a pipe).
bool HostIsSeekable(HostFile file);

// True when `name` names something that can be opened for reading and is not
// a directory: the one test of the recording's name, and of a recording's name
// given as the output's. Regular files are opened and closed again; anything
// else (a pipe, a device) is judged without opening it, since opening has
// effects; a name Windows takes for a device is no file at all. When false,
// LastHostError() tells why (a directory gives the host's error for a
// directory where a file is wanted).
bool HostCanOpenForReading(const char* name);

// True when something stands under `name`: a file, a directory, a link (even
// one that leads nowhere). On a system that tells case apart, "A.REC" and
// "A.rec" are two names.
bool HostNameExists(const char* name);

// True when the system takes `name` for a device, not a file (on Windows CON,
// NUL, COM1 and the like, in any folder and with any extension): such a name
// is never opened, neither as the recording nor as the output.
bool HostNamesDevice(const char* name);

// Where the file-name part of a path starts: after its directories.
size_t FileNamePartStart(const char* name);

int LastHostError();

// The host's own words for `hostError`, in UTF-8, with no line end or final
// period (on Windows followed by its number); returns the bytes written to
// `out`, at most `capacity`.
size_t HostErrorText(int hostError, char* out, size_t capacity);

// True for the host's errors of a full disk.
bool HostDiskFull(int hostError);

// The program's code for a host error that has none of its own (Windows'
// errors from 100 on that no table entry names).
constexpr int kOtherHostError = 107;

// The program's error code for a host error met at `name` (or null).
int ErrorCodeFor(int hostError, IoDirection direction, const char* name);

// Writes to standard output. Returns 0, or the error code of the write that failed.
int WriteStandardOutput(const char* text, size_t length);
// Writes to standard error, the same way (messages for people beside the
// console's fixed texts: a failure there is not the run's).
int WriteStandardError(const char* text, size_t length);
