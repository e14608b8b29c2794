#include "clock.h"

#include "process.h"

const char* const FIXED_CLOCK = "2023-11-14 22:13:20";

std::vector<std::string> frozenClock(const std::string& clock) {
    return {"TZ=UTC", SANITIZER_OPTIONS, "LD_PRELOAD=" FAKETIME_LIBRARY, "FAKETIME=" + clock};
}
