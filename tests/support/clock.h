#pragma once

#include <string>
#include <vector>

// The clock that the end-to-end runs of the server see: 1700000000 seconds.
extern const char* const FIXED_CLOCK;

// Environment entries that stop the clock of a program at the given time.
// The clock library preloaded with an absolute time stops the clock there (the
// faketime command instead starts a clock that runs on). It comes ahead of a
// sanitizer runtime; such a run is let start.
std::vector<std::string> frozenClock(const std::string& clock = FIXED_CLOCK);
