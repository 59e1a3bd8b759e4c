// The program's process: signal dispositions and the exit.
// SIGINT is the interrupt key, acted on at the next console operation.
// SIGTERM, SIGHUP and SIGQUIT end the run at once, after the buffered output
// bytes are written and the terminal's modes are back. SIGPIPE and SIGXFSZ
// are ignored so that a closed pipe or a file-size limit shows as a failed
// write (EPIPE, EFBIG) rather than killing the process.
#include "platform/process.h"

#include <csignal>
#include <cstdlib>

#include "platform/byte_file.h"
#include "platform/console.h"

namespace {

void OnInterrupt(int) { ConsoleNoteInterrupt(); }

void OnTermination(int signalNumber) {
  FlushOpenFilesFromSignal();
  ConsoleRestoreFromSignal();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void Handle(int signalNumber, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void StartProcess() {
  Handle(SIGINT, OnInterrupt);
  Handle(SIGTERM, OnTermination);
  Handle(SIGHUP, OnTermination);
  Handle(SIGQUIT, OnTermination);
  Handle(SIGPIPE, SIG_IGN);
  Handle(SIGXFSZ, SIG_IGN);
}

void QuitProcess(int status) { std::exit(status); }
