// The second thread that does the byte files' jobs, started at the first one.
// It sleeps on a condition while it has nothing to do: handing a job over then
// costs a wake-up, a few microseconds a block, where spinning would keep a
// processor busy for the whole run. The run, when it must wait for a job,
// waits on a pipe the thread writes into, beside the pipe the signal handlers
// write into, so that a stop ends that wait as it ends every other.
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/host_jobs.h"
#include "platform/posix/system_calls_posix.h"
#include "platform/posix/waiting_posix.h"

namespace {

enum Stage : int { kJoined, kHandedOver, kBeingDone, kDone };

enum class Runner { NotStarted, Thread, OnJoin };
Runner runner = Runner::NotStarted;

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t handedOver = PTHREAD_COND_INITIALIZER;
// Jobs handed over and not yet taken, oldest first: one per byte file at most.
constexpr int kMostWaiting = 4;
HostJob* waiting[kMostWaiting];
bool runWaits = false;  // the run waits on `doneRead` for a job to be done
int doneRead = -1;
int doneWrite = -1;

// Takes waiting[index] out of the list; the lock is held.
HostJob* TakeWaiting(int index) {
  HostJob* job = waiting[index];
  for (int i = index; i + 1 < kMostWaiting; ++i) waiting[i] = waiting[i + 1];
  waiting[kMostWaiting - 1] = nullptr;
  return job;
}

inline bool Finished(const HostJob& job) { return job.stage != kHandedOver && job.stage != kBeingDone; }

void* DoJobs(void*) {
  for (;;) {
    pthread_mutex_lock(&lock);
    while (waiting[0] == nullptr) pthread_cond_wait(&handedOver, &lock);
    HostJob* job = TakeWaiting(0);
    job->stage = kBeingDone;
    pthread_mutex_unlock(&lock);
    DoHostJob(*job);
    pthread_mutex_lock(&lock);
    job->stage = kDone;
    if (runWaits) {
      runWaits = false;
      WakePipe(doneWrite);
    }
    pthread_mutex_unlock(&lock);
  }
  return nullptr;
}

// The pipe first, then the thread; without either the jobs are done when joined.
Runner StartRunner() {
  int ends[2];
  if (!OpenWakePipe(ends)) return Runner::OnJoin;
  if (!SysStartThread(DoJobs)) {
    close(ends[0]);
    close(ends[1]);
    return Runner::OnJoin;
  }
  doneRead = ends[0];
  doneWrite = ends[1];
  return Runner::Thread;
}

}  // namespace

bool HostJobsAvailable() { return true; }

void StartHostJob(HostJob& job) {
  if (runner == Runner::NotStarted) runner = StartRunner();
  if (runner == Runner::OnJoin) {
    job.stage = kHandedOver;
    return;
  }
  pthread_mutex_lock(&lock);
  job.stage = kHandedOver;
  int free = 0;
  while (free < kMostWaiting && waiting[free] != nullptr) ++free;
  if (free < kMostWaiting) {
    waiting[free] = &job;
    pthread_cond_signal(&handedOver);
  }
  pthread_mutex_unlock(&lock);
  // More jobs than byte files cannot be handed over: this one is done when joined.
}

// Takes `job` off the list if it is there; the lock is held.
void TakeIfWaiting(HostJob& job) {
  for (int i = 0; i < kMostWaiting; ++i) {
    if (waiting[i] == &job) {
      TakeWaiting(i);
      return;
    }
  }
}

// A job the thread has not begun is done here rather than waited for behind
// another: the run never waits for one job because of another (an output's
// last write, say, behind a read that waits long).
void JoinHostJob(HostJob& job) {
  bool here = runner != Runner::Thread;
  if (!here) {
    pthread_mutex_lock(&lock);
    TakeIfWaiting(job);
    here = job.stage == kHandedOver;  // not begun by the thread
    pthread_mutex_unlock(&lock);
  }
  if (here) {
    // A job being done already is one that a stop was acted on inside,
    // further up this thread's calls, and the process ends there.
    if (job.stage != kHandedOver) return;
    job.stage = kBeingDone;
    DoHostJob(job);
    job.stage = kJoined;
    return;
  }
  for (;;) {
    pthread_mutex_lock(&lock);
    const bool finished = Finished(job);
    if (finished) job.stage = kJoined;
    runWaits = !finished;
    pthread_mutex_unlock(&lock);
    if (finished) return;
    if (WaitForDescriptor(doneRead, POLLIN, -1) == WaitResult::Ready) DrainWakePipe(doneRead);
  }
}

// Without a thread the list stays empty, and a job handed over is simply forgotten.
void AbandonHostJob(HostJob& job) {
  pthread_mutex_lock(&lock);
  TakeIfWaiting(job);
  if (job.stage == kHandedOver) job.stage = kJoined;
  pthread_mutex_unlock(&lock);
}

void DropHostJob(HostJob& job) {
  AbandonHostJob(job);
  JoinHostJob(job);
}
