// Stops that arrive from outside the run: the interrupt key (Ctrl-C) and the
// signals that end a process. A handler only notes them; the run acts on
// them at its next console operation, buffer refill or flush, and whenever a
// host call it waits in is interrupted, so that every byte written so far
// reaches the output and the terminal is put back before the process ends.
#pragma once

// Notes the interrupt key. Safe in a signal handler.
void RequestInterrupt();
// Notes a signal that ends the process; true when it must end the process
// at once: a signal was noted already, or the run is ending on a stop with
// the output written. Safe in a signal handler.
bool RequestEndBySignal(int signal);

// True while a noted stop waits for the run to act on it. Safe in a handler.
bool StopRequested();

// Ends the run when a stop has been noted: for a signal, after writing the
// output's buffered bytes and restoring the terminal, as that signal would;
// for the interrupt key, as EndByInterrupt.
void ActOnStopRequests();

// Writes the output's buffered bytes, discards the keys typed ahead, shows
// "^C" and a line end, and ends the run with status 255.
[[noreturn]] void EndByInterrupt();

// Marks the run as ending on its own (a normal end or a failure): stops noted
// from now on are not acted on, so that they cannot cut the ending short.
void BeginEnding();

// True once the run is on its way out: its console text then never waits
// long for a terminal or pipe that takes nothing.
bool RunIsEnding();

// True once the run is on its way out and a stop has been noted (before the
// ending or during it): the lines it still writes on the standard streams
// then wait only briefly for a pipe that takes nothing, so that a run ending
// on a failure cannot be held by them after Ctrl-C or a signal.
bool EndingInterrupted();

// Marks the output as written (or past saving) while the run ends: what it
// still writes are its last lines, on the console and the standard streams.
void BeginLastLines();

// True from then until the run ends: a stop noted now may cut those lines
// short, never the output. Safe in a handler.
bool WritingLastLines();

// Forgets every noted stop, for a new run in the same process (the tests).
void ResetStopRequests();
