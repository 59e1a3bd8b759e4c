// On Windows the byte files make their copies themselves for now: no job is
// handed over, and one would be done at once.
#include "platform/host_jobs.h"

bool HostJobsAvailable() { return false; }

void StartHostJob(HostJob& job) { DoHostJob(job); }

void JoinHostJob(HostJob&) {}

void DropHostJob(HostJob&) {}

void AbandonHostJob(HostJob&) {}
