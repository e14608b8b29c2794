#include "clock.h"

const char* const FIXED_CLOCK = "2023-11-14 22:13:20";

std::vector<std::string> frozenClock(const std::string& clock) {
    return {"TZ=UTC", "ASAN_OPTIONS=verify_asan_link_order=0", "LD_PRELOAD=" FAKETIME_LIBRARY, "FAKETIME=" + clock};
}
