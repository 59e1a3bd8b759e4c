// Host calls for the tests: the real calls, except that a chosen call can be
// made to fail with a chosen error number.
#pragma once

enum class SystemCall { Open, Read, Write, Seek, Close, Unlink };

// The `nth` call of `which` from now on (1 = the next) fails with `error`.
void FailSystemCall(SystemCall which, int nth, int error);
void ClearSystemCallFaults();
