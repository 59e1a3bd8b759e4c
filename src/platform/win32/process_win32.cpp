// The program's process on Windows: the arguments, the console's control
// events (control_events_win32.cpp), the exit. A run ended by a control event
// writes the output's buffered bytes and puts the console's modes back first.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/stop_requests.h"
#include "platform/win32/process_win32.h"
#include "platform/win32/windows_text.h"

namespace {
constexpr DWORD kEndedByConsole = 0xC000013A;  // STATUS_CONTROL_C_EXIT, as Windows ends such a process
}  // namespace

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

void StartProcess() { WatchControlEvents(); }

void QuitProcess(int status) { std::exit(status); }

void QuitProcessBySignal(int) { ExitProcess(kEndedByConsole); }
