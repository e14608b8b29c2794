#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The clock that the end-to-end runs of the server see: 1700000000 seconds.
extern const char* const FIXED_CLOCK;

// Environment entries that stop the clock of a program at the given time.
// The clock library preloaded with an absolute time stops the clock there (the
// faketime command instead starts a clock that runs on). It comes ahead of a
// sanitizer runtime; such a run is let start.
std::vector<std::string> frozenClock(const std::string& clock = FIXED_CLOCK);

// The clock library keeps a shared memory object and a semaphore named after
// the pid of the first process that loads it, and removes them only when that
// process exits normally; a later process of the same pid then fails to start.
// Removes those of pid: for a process that has ended but is not reaped yet
// (so the pid is still its own), and for a new process's own pid, where they
// can only be a dead process's.
void removeClockState(pid_t pid);
