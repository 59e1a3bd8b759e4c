// Waiting for a descriptor without missing a stop: the signal handlers that
// note a stop also write a byte into a pipe of the process's own, and every
// wait watches that pipe beside its descriptor. A stop noted just before a
// wait begins therefore ends the wait at once, instead of when the wait ends.
#pragma once

// Creates the pipe; before the handlers are installed. Without it (in the
// tests) a wait watches its descriptor alone.
void OpenStopWakeup();
// Wakes the waits. Safe in a signal handler; keeps errno.
void WakeWaits();

// A pipe that wakes a wait, as the stop pipe does: both ends close-on-exec
// and non-blocking; false when none can be made. A byte written into it wakes
// the wait (a full pipe too; errno is kept, for the handlers); a drain reads
// out what was written.
bool OpenWakePipe(int ends[2]);
void WakePipe(int writeEnd);
void DrainWakePipe(int readEnd);

enum class WaitResult : unsigned char { Ready, TimedOut, Woken, Failed };

// Waits until `fd` reports one of `events` (or an error or hang-up), at most
// `timeoutMs` (< 0: for ever). A noted stop is acted on first; when the run
// goes on after it (it is already ending, or it was continued after a stop)
// the result is Woken, so that the caller can look again before it waits
// again. Failed leaves the host error for LastHostError().
WaitResult WaitForDescriptor(int fd, short events, int timeoutMs);
