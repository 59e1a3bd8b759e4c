// The program's process in the web page: no signals (the page's stop button
// and Ctrl-C are the interrupt key, see system_calls_web.cpp), and the exit
// ends this instance of the module, whose status the page shows.
#include <cstdlib>

#include "platform/process.h"

void StartProcess() {}

void TakeSystemArguments(int&, char**&) {}  // the page passes them in UTF-8

void QuitProcess(int status) { std::exit(status); }

void QuitProcessBySignal(int signal) { std::exit(128 + signal); }
