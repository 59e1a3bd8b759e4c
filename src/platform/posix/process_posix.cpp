// The program's process on POSIX systems: standard streams, signals, exit.
//
// SIGINT is the interrupt key. The signals that end a process (SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF and
// the others below) are noted and acted on by the run at once where it waits,
// or at its next buffer refill or flush: the output's buffered bytes are
// written and the terminal's modes put back, then the signal ends the process
// with its default action. A second such signal ends it at once. Handlers are
// installed without SA_RESTART, so a wait in a host call is interrupted.
// A signal ignored when the program starts stays ignored (nohup, background
// jobs). SIGPIPE and SIGXFSZ are ignored so that a closed pipe or a file-size
// limit shows as a failed write (EPIPE, EFBIG). Every handler that notes a
// stop also wakes the run's waits (waiting_posix.h).
//
// Job control: SIGTSTP puts the terminal's modes back and stops the whole
// process group, as the terminal's suspend key does, so that a shell or pipe
// around the program stops with it; SIGCONT sets the run's modes again when
// the process is in the foreground, and the line being read is shown again.
// A process group that is its session's own (the terminal's own command) is
// orphaned: the system discards its stops, so a stop is not begun at all.
//
// The signals that mean the program is broken (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGSYS, SIGTRAP) put the terminal's modes back and end the
// process by the same signal with its default action (a core dump where the
// system makes one), on a stack of their own; the output is not written.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/console.h"
#include "platform/posix/waiting_posix.h"
#include "platform/stop_requests.h"

namespace {

constexpr int kEndingSignals[] = {
    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

volatile sig_atomic_t canStop;  // the process group is not orphaned: a stop signal stops it
alignas(16) char crashStack[64 * 1024];

void DieAtOnce(int signalNumber) {
  signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
}

void OnInterrupt(int) {
  RequestInterrupt();
  WakeWaits();
}

void OnEndingSignal(int signalNumber) {
  if (!RequestEndBySignal(signalNumber)) {
    WakeWaits();
    return;
  }
  // The run has not acted on the first one, or has written the output
  // already: this one ends the process now.
  ConsoleRestoreFromSignal();
  DieAtOnce(signalNumber);
}

void OnCrash(int signalNumber) {
  ConsoleRestoreFromSignal();
  DieAtOnce(signalNumber);
}

void OnSuspend(int signalNumber) {
  if (!canStop) return;
  const int saved = errno;
  ConsoleRestoreFromSignal();
  signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  kill(0, signalNumber);  // the whole group stops here until SIGCONT
  struct sigaction again = {};
  again.sa_handler = OnSuspend;
  sigemptyset(&again.sa_mask);
  sigaction(signalNumber, &again, nullptr);
  ConsoleResumeFromSignal();
  errno = saved;
}

void OnContinue(int) {
  const int saved = errno;
  ConsoleResumeFromSignal();
  WakeWaits();  // a line being read is shown again
  errno = saved;
}

// Installs `handler` unless the signal was ignored when the program started.
void Handle(int signalNumber, void (*handler)(int)) {
  struct sigaction previous;
  if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

// A crash handler runs on its own stack (a stack overflow leaves none), and
// only where the signal has its default action: a sanitizer's own stays.
void HandleCrash(int signalNumber) {
  struct sigaction previous;
  if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) return;
  struct sigaction action = {};
  action.sa_handler = OnCrash;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

void Ignore(int signalNumber) {
  struct sigaction action = {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

// A closed standard stream would hand its number to the next file opened:
// the recording could then be read as the keyboard, or a message written
// into the output.
void OpenClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
}

}  // namespace

void StartProcess() {
  OpenClosedStandardStreams();
  OpenStopWakeup();
  canStop = getpgrp() != getsid(0);
  stack_t crash = {};
  if (sigaltstack(nullptr, &crash) == 0 && (crash.ss_flags & SS_DISABLE) != 0) {
    crash.ss_sp = crashStack;
    crash.ss_size = sizeof crashStack;
    crash.ss_flags = 0;
    sigaltstack(&crash, nullptr);
  }
  for (int signalNumber : kCrashSignals) HandleCrash(signalNumber);
  Handle(SIGINT, OnInterrupt);
  for (int signalNumber : kEndingSignals) Handle(signalNumber, OnEndingSignal);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) Handle(signalNumber, OnEndingSignal);
  Handle(SIGTSTP, OnSuspend);
  Handle(SIGCONT, OnContinue);
  Ignore(SIGPIPE);
  Ignore(SIGXFSZ);
}

void TakeSystemArguments(int&, char**&) {}  // bytes, as the system passes them

void QuitProcess(int status) { std::exit(status); }

void QuitProcessBySignal(int signalNumber) {
  DieAtOnce(signalNumber);
  _exit(128 + signalNumber);  // when the signal's default does not end the process
}
