// The translation's fast path while trace is off.
#pragma once

// Translates the timing records and channel events that lie wholly in the
// input buffer, and whose events fit the output buffer, straight from one
// buffer into the other. Returns at the first record it does not take (any
// other kind, F8 00, a data byte with no running status yet) or at the edge
// of either buffer, leaving that record to the record routine.
void TranslateBufferedRecords();

// The fast path's usual loop takes records with one of two steps that give
// the same bytes: by branches on each record's kind, the faster where the
// kinds follow a steady pattern, or with none on what comes next, the faster
// where they wander as in a performance. It picks by the recording's
// timing; the tests make it take every record with each in turn.
enum class UsualStep { ByTiming, Branching, TwoByte };
void ChooseUsualStep(UsualStep step);
