// The translation's fast path while trace is off.
#pragma once

// Translates the timing records and channel events that lie wholly in the
// input buffer, and whose events fit the output buffer, straight from one
// buffer into the other. Returns at the first record it does not take (any
// other kind, F8 00, a data byte with no running status yet) or at the edge
// of either buffer, leaving that record to the record routine.
void TranslateBufferedRecords();
