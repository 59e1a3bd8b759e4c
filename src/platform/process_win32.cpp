// The program's process on Windows: the arguments, the console's control
// events, the exit.
//
// Ctrl-C and Ctrl-Break are the interrupt key. Closing the console window,
// logging off and shutting down end the run as a signal does elsewhere: the
// output's buffered bytes are written and the console's modes put back
// first. The control handler runs in a thread of its own: it only notes the
// stop, wakes the console's wait and cancels a read the run is blocked in,
// and the run acts on it; for the endings it then waits for the run to end
// the process, which Windows allows it a few seconds to do.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/process_win32.h"
#include "platform/stop_requests.h"
#include "platform/windows_text.h"

namespace {

HANDLE stopEvent;
HANDLE runThread;
constexpr int kConsoleClosed = 1;        // noted as an ending "signal"
constexpr DWORD kEndedByConsole = 0xC000013A;  // STATUS_CONTROL_C_EXIT, as Windows ends such a process

// Wakes the run until it has taken the stop: a read it is about to start
// when the first cancel comes would otherwise wait on.
void WakeRun() {
  SetEvent(stopEvent);
  for (int tries = 0; tries < 100 && StopRequested(); ++tries) {
    CancelSynchronousIo(runThread);
    Sleep(20);
  }
}

BOOL WINAPI OnControl(DWORD event) {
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

}  // namespace

HANDLE StopEvent() { return stopEvent; }

void TakeSystemArguments(int& argc, char**& argv) {
  static std::vector<std::string> words;
  static std::vector<char*> pointers;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return;
  for (int i = 0; i < count; ++i) words.push_back(Utf8FromWide(wide[i], wcslen(wide[i])));
  LocalFree(wide);
  for (std::string& word : words) pointers.push_back(&word[0]);
  pointers.push_back(nullptr);
  argc = count;
  argv = pointers.data();
}

void StartProcess() {
  stopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &runThread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void QuitProcess(int status) { std::exit(status); }

void QuitProcessBySignal(int) { ExitProcess(kEndedByConsole); }
