// System-exclusive messages of any length.
#pragma once

// Translates a message whose F0 has just been read: writes its delta time,
// the F0 event (in the divided form when it is too long for one event),
// and shows "SysEx" at column 40 in trace mode. The message bytes are not shown.
void TranslateSystemExclusive();
