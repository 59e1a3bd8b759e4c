// The process around the run: start-up and the final exit. The program links
// the real process of its system; the tests link one whose exit returns
// control to the test.
#pragma once

// Prepares the process for the run (once, before anything else): standard
// streams that are closed are opened on the null device, and the signals the
// run answers get their handlers, except those ignored from the start.
void StartProcess();

// Replaces the arguments by the system's own, in UTF-8 (on Windows they are
// read as UTF-16 from the command line); elsewhere they stay as they are.
void TakeSystemArguments(int& argc, char**& argv);

// Ends the process with `status`. Callers have already flushed and restored.
[[noreturn]] void QuitProcess(int status);

// Ends the process as `signal` would, with that signal's default action.
[[noreturn]] void QuitProcessBySignal(int signal);
