// The noted stops and the run's response to them (see stop_requests.h).
#include "platform/stop_requests.h"

#include <atomic>

#include "platform/byte_file.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/process.h"

namespace {
// Set by a signal handler, or on Windows by the console's control handler,
// which runs in a thread of its own: lock-free atomics are safe in both.
std::atomic<int> interruptNoted;
std::atomic<int> signalNoted;  // the first ending signal, or 0
std::atomic<bool> ending;      // the run is already on its way out
static_assert(std::atomic<int>::is_always_lock_free, "stop requests are noted from signal handlers");
}  // namespace

void RequestInterrupt() { interruptNoted = 1; }

bool RequestEndBySignal(int signal) {
  int none = 0;
  return !signalNoted.compare_exchange_strong(none, signal);
}

bool StopRequested() { return !ending && (interruptNoted != 0 || signalNoted != 0); }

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
