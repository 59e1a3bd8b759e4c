// Host calls made beside the run: the write of the output's full buffer and
// the read of the recording's next block go to a second thread while the run
// decodes, so that the host's copies cost the run no time of its own. The
// byte files hand over at most one job per file and join it before anything
// else touches that file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host_files.h"

struct HostJob {
  HostFile host;
  unsigned char* bytes;
  size_t count;  // the bytes to write, or the room to read into
  bool writing;
  int64_t start;  // the file offset of bytes[0]
  // What the calls gave, once the job is joined:
  size_t done;     // bytes written, or read
  bool failed;     // a write stopped short of `count`, or the read failed
  bool wouldWait;  // the read found nothing to read yet: the run reads itself
  int hostError;   // the failed call's error; 0 for a write that took nothing
  int stage;       // the runner's: handed over, being done, done
};

// True where the byte files hand their copies over (POSIX systems and the web
// page); elsewhere they make every call themselves.
bool HostJobsAvailable();

// Hands `job` over. Where no second thread runs (the host has none, or none
// could be started) the job is done when it is joined, on the run's own thread.
void StartHostJob(HostJob& job);

// Waits until `job` is done, in a wait that a noted stop ends (acted on
// first, as every wait does); a job being done further up this thread's own
// calls (a stop acted on inside it) is left to finish there.
void JoinHostJob(HostJob& job);

// Forgets `job` if its calls have not begun, else waits until it is done:
// for a block read ahead that the run no longer wants.
void DropHostJob(HostJob& job);

// On the way out of the process: forgets `job` if its calls have not begun,
// and otherwise leaves it to end by itself, so that a read that waits long
// cannot keep a stopped run from ending.
void AbandonHostJob(HostJob& job);

// The job's calls, on whichever thread does it. They never wait for data and
// never act on a stop (a read that would wait says so instead), and the
// second thread takes no signals: every stop is the run's own thread's.
void DoHostJob(HostJob& job);
