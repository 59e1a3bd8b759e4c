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
std::atomic<bool> settled;     // ending on a stop, the output written: a signal now ends the run at once
std::atomic<bool> lastLines;   // ending, the output written: only the console's and the streams' lines are left
static_assert(std::atomic<int>::is_always_lock_free, "stop requests are noted from signal handlers");
}  // namespace

void RequestInterrupt() { interruptNoted = 1; }

bool RequestEndBySignal(int signal) {
  int none = 0;
  return !signalNoted.compare_exchange_strong(none, signal) || settled;
}

bool RunIsEnding() { return ending; }

bool EndingInterrupted() { return ending && (interruptNoted != 0 || signalNoted != 0 || settled); }

void BeginLastLines() { lastLines = true; }

bool WritingLastLines() { return lastLines; }

bool StopRequested() { return !ending && (interruptNoted != 0 || signalNoted != 0); }

void ActOnStopRequests() {
  if (ending) return;
  if (signalNoted != 0) {
    ending = true;
    SettleWritesInFlight();  // a write handed over before the stop that failed ends the run as its failure
    FlushOpenFiles();        // what cannot be written now is lost either way
    settled = true;
    lastLines = true;
    ConsoleRestore();
    ReleaseOpenFiles();
    QuitProcessBySignal(signalNoted);
  }
  if (interruptNoted) EndByInterrupt();
}

// The output is written before any console text, which may be slow to go
// out: a signal during that text ends the run with nothing lost.
void EndByInterrupt() {
  ending = true;
  interruptNoted = 0;
  const int pending = FlushOpenFiles();
  if (pending != 0) FailRun(pending, FailStep::WriteOutput);
  settled = true;
  lastLines = true;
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
  settled = false;
  lastLines = false;
}
