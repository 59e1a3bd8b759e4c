// The console's control events on Windows: Ctrl-C and Ctrl-Break are the
// interrupt key; closing the console window, logging off and shutting down
// end the run as a signal does elsewhere. The handler runs in a thread of
// its own: it only notes the stop, wakes the console's wait and cancels a
// read or write the run is blocked in, and the run acts on it (a cancelled
// call that finds no stop to act on is made again, so a late cancel costs
// nothing). A run already ending on its own keeps its status: once its
// output is written, the handler cuts short each of its last lines that
// waits on a full pipe, which the run then drops. For the endings it then
// waits for the run to end the process, which Windows allows it a few
// seconds to do.
#include "platform/stop_requests.h"
#include "platform/win32/process_win32.h"
#include "platform/win32/system_calls_win32.h"

namespace {

HANDLE stopEvent;
HANDLE runThread;
constexpr int kConsoleClosed = 1;  // noted as an ending "signal"
constexpr DWORD kLastLineWaitMs = 250;  // the longest a last line waits once a stop is noted

// Wakes the run until it has taken the stop: a call it is about to start
// when the first cancel comes would otherwise wait on. A run that is ending
// (on this stop or on its own) is left to write its output, however long
// that takes; then, every kLastLineWaitMs until the process ends, the write
// of a last line that it finds the run blocked in is cancelled (one with
// room is long done by then).
void WakeRun() {
  SetEvent(stopEvent);
  for (int tries = 0; tries < 100 && StopRequested(); ++tries) {
    SysCancelSynchronousIo(runThread);
    Sleep(20);
  }
  while (RunIsEnding() && !WritingLastLines()) Sleep(20);
  while (WritingLastLines()) {
    Sleep(kLastLineWaitMs);
    if (WritingLastLines()) SysCancelSynchronousIo(runThread);
  }
}

}  // namespace

HANDLE StopEvent() { return stopEvent; }

void WatchControlEvents() {
  if (stopEvent == nullptr) stopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (runThread != nullptr) CloseHandle(runThread);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &runThread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      RequestInterrupt();
      WakeRun();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RequestEndBySignal(kConsoleClosed);
      WakeRun();
      Sleep(INFINITE);  // the run ends the process
      return TRUE;
    default:
      return FALSE;
  }
}
