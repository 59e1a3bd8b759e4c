// Event translation: the recorded stream behind the header becomes the
// track's events.
#pragma once

// Reads records from the input's current position until the stream ends
// (end of file at a record's start, or the timing record F8 00) and writes
// their events. A file that ends inside a record stops the run.
void TranslateEvents();
