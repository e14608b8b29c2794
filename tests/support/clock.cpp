#include "clock.h"

#include <unistd.h>

#include "process.h"

const char* const FIXED_CLOCK = "2023-11-14 22:13:20";

std::vector<std::string> frozenClock(const std::string& clock) {
    return {"TZ=UTC", SANITIZER_OPTIONS, "LD_PRELOAD=" FAKETIME_LIBRARY, "FAKETIME=" + clock};
}

void removeClockState(pid_t pid) {
    const std::string id = std::to_string(pid);
    unlink(("/dev/shm/faketime_shm_" + id).c_str());
    unlink(("/dev/shm/sem.faketime_sem_" + id).c_str());
}
