// What only the Windows host's test seam does: play the console's control
// handler while the run is blocked in a call.
#pragma once

#include <windows.h>

#include "test_host.h"

// A cancel that comes after the run has taken the stop: no event with it.
constexpr DWORD kLateCancel = 0xFFFFFFFF;
// A call that blocks, with no event of its own, until a handler already
// running cancels it.
constexpr DWORD kBlockedUntilCancelled = 0xFFFFFFFE;

// The `nth` call of `which` from now on is one the run is blocked in when
// the console's control handler runs for `event` (in a thread of its own, as
// Windows runs it): it fails as the handler's cancel makes it fail, and a
// write has then written `partWritten` of its bytes. A call the handler does
// not cancel within two seconds goes through, as when its reader takes the
// bytes at last. Several may be set; ClearSystemCallFaults clears them.
void CancelSystemCall(SystemCall which, int nth, DWORD event, DWORD partWritten = 0);
