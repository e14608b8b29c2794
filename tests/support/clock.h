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

// The clock library keeps a semaphore and a shared memory object in /dev/shm.
// Left to itself it makes them in the first process that loads it, named
// after its pid, and removes them only when that process exits normally: a
// later process of the same pid then fails to start, and a process killed
// while it makes the semaphore leaves a half-made one behind. So a program
// whose environment stops the clock is handed a pair made by the test process
// (FAKETIME_SHARED), which the library opens and never removes.

// Makes a pair for one program started with environment, when that stops the
// clock, and gives the entry that hands it to the program ("" otherwise).
// The first call of a test process also removes the pairs of test processes
// that have ended without removing theirs.
std::string makeClockState(const std::vector<std::string>& environment);
// Removes the pair that entry names, once the program and its children have
// ended; nothing for "".
void removeClockState(const std::string& entry);

// Removes what the library made itself for pid: for a process that has ended
// but is not reaped yet (so the pid is still its own), and for a new process's
// own pid, where they can only be a dead process's.
void removeClockState(pid_t pid);
