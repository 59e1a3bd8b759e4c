// The calls of a job handed over, the same whichever thread makes them.
#include "platform/host_jobs.h"

void DoHostJob(HostJob& job) {
  job.done = 0;
  job.failed = false;
  job.hostError = 0;
  job.wouldWait = false;
  if (!job.writing) {
    const ptrdiff_t got = HostReadIfReady(job.host, job.bytes, job.count, job.wouldWait);
    job.failed = got < 0;
    job.done = got > 0 ? static_cast<size_t>(got) : 0;
    if (got < 0) job.hostError = LastHostError();
    return;
  }
  // A write that stops short is continued, so a full disk shows as the error
  // that follows; one that takes nothing is a full disk with no error.
  while (job.done < job.count) {
    const ptrdiff_t got = HostWrite(job.host, job.bytes + job.done, job.count - job.done);
    if (got <= 0) {
      job.failed = true;
      if (got < 0) job.hostError = LastHostError();
      return;
    }
    job.done += static_cast<size_t>(got);
  }
}
