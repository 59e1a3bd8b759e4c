// The process as the tests see it: ending the run throws RunEnded, which
// RunProgram catches, so a whole run can be checked inside one test. A run
// ended by a signal gives 128 + the signal's number.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct RunEnded {
  int status;
};

// Runs the converter with these arguments (the program name is added) and
// returns the exit status. The console is the memory console.
int RunProgram(const std::vector<std::string>& arguments);

// Runs part of a run, `run`, until it ends the process or returns (status -1),
// with standard output and standard error caught as for RunProgram.
int RunCaught(const std::function<void()>& run);

// What the run wrote to standard output (the runtime-error lines), its line
// ends as LF; and as it was written.
const std::string& StandardOutput();
const std::string& RawStandardOutput();
// What the run wrote to standard error (the messages for people), line ends as LF.
const std::string& StandardError();
