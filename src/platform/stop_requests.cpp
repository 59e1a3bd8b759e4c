// The noted stops and the run's response to them (see stop_requests.h).
#include "platform/stop_requests.h"

#include <csignal>

#include "platform/byte_file.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/process.h"

namespace {
volatile sig_atomic_t interruptNoted;
volatile sig_atomic_t signalNoted;  // the first ending signal, or 0
bool ending;                        // the run is already on its way out
}  // namespace

void RequestInterrupt() { interruptNoted = 1; }

bool RequestEndBySignal(int signal) {
  if (signalNoted != 0) return true;
  signalNoted = signal;
  return false;
}

void ActOnStopRequests() {
  if (ending) return;
  if (signalNoted != 0) {
    ending = true;
    FlushOpenFiles();  // what cannot be written now is lost either way
    ConsoleRestore();
    ReleaseOpenFiles();
    QuitProcessBySignal(signalNoted);
  }
  if (interruptNoted) EndByInterrupt();
}

void EndByInterrupt() {
  ending = true;
  interruptNoted = 0;
  ConsoleDiscardTypeAhead();
  ConsoleWriteText("^C");
  ConsoleWriteLineEnd();
  EndRun(255);
}

void BeginEnding() { ending = true; }

void ResetStopRequests() {
  interruptNoted = 0;
  signalNoted = 0;
  ending = false;
}
