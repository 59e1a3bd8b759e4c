// The second thread that does the byte files' jobs, started at the first one.
// It waits on a condition while it has nothing to do: handing a job over then
// costs a wake-up, a few microseconds a block, where spinning would keep a
// whole processor busy for the run.
#include <pthread.h>

#include "platform/host_jobs.h"
#include "platform/posix/system_calls_posix.h"

namespace {

enum Stage : int { kJoined, kHandedOver, kBeingDone, kDone };

enum class Runner { NotStarted, Thread, OnJoin };
Runner runner = Runner::NotStarted;

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t handedOver = PTHREAD_COND_INITIALIZER;
pthread_cond_t finished = PTHREAD_COND_INITIALIZER;
// Jobs handed over and not yet taken, oldest first: one per byte file at most.
constexpr int kMostWaiting = 4;
HostJob* waiting[kMostWaiting];

// Takes waiting[index] out of the list; the lock is held.
HostJob* TakeWaiting(int index) {
  HostJob* job = waiting[index];
  for (int i = index; i + 1 < kMostWaiting; ++i) waiting[i] = waiting[i + 1];
  waiting[kMostWaiting - 1] = nullptr;
  return job;
}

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
    pthread_cond_broadcast(&finished);
    pthread_mutex_unlock(&lock);
  }
  return nullptr;
}

}  // namespace

bool HostJobsAvailable() { return true; }

void StartHostJob(HostJob& job) {
  if (runner == Runner::NotStarted) runner = SysStartThread(DoJobs) ? Runner::Thread : Runner::OnJoin;
  if (runner == Runner::OnJoin) {
    job.stage = kHandedOver;
    return;
  }
  pthread_mutex_lock(&lock);
  job.stage = kHandedOver;
  int free = 0;
  while (waiting[free] != nullptr) ++free;
  waiting[free] = &job;
  pthread_cond_signal(&handedOver);
  pthread_mutex_unlock(&lock);
}

void JoinHostJob(HostJob& job) {
  if (runner != Runner::Thread) {
    // A job being done already is one that a stop was acted on inside,
    // further up this thread's calls, and the process ends there.
    if (job.stage != kHandedOver) return;
    job.stage = kBeingDone;
    DoHostJob(job);
    job.stage = kJoined;
    return;
  }
  pthread_mutex_lock(&lock);
  while (job.stage == kHandedOver || job.stage == kBeingDone) pthread_cond_wait(&finished, &lock);
  job.stage = kJoined;
  pthread_mutex_unlock(&lock);
}

void DropHostJob(HostJob& job) {
  if (runner != Runner::Thread) {
    if (job.stage == kHandedOver) job.stage = kJoined;
    return;
  }
  pthread_mutex_lock(&lock);
  for (int i = 0; i < kMostWaiting; ++i) {
    if (waiting[i] == &job) {
      TakeWaiting(i);
      job.stage = kJoined;
    }
  }
  pthread_mutex_unlock(&lock);
  JoinHostJob(job);
}
