// The process around the run: start-up and the final exit. The program links
// the real process; the tests link one whose exit returns control to the test.
#pragma once

// Sets the signal dispositions the run relies on (once, before anything else).
void StartProcess();

// Ends the process with `status`. Callers have already flushed and restored.
[[noreturn]] void QuitProcess(int status);
