// What the Windows process gives the Windows console, and its control events.
#pragma once

#include <windows.h>

// Set when a stop has been noted, so that a wait for a key ends at once.
HANDLE StopEvent();

// Makes the calling thread the run's, whose blocking calls a control event
// cancels, and installs the handler.
void WatchControlEvents();

// The console's control handler (control_events_win32.cpp).
BOOL WINAPI OnControlEvent(DWORD event);
