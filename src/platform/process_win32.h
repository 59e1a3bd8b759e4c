// What the Windows process gives the Windows console.
#pragma once

#include <windows.h>

// Set when a stop has been noted, so that a wait for a key ends at once.
HANDLE StopEvent();
