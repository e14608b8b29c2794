#include "clock.h"

#include <dirent.h>
#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "process.h"

const char* const FIXED_CLOCK = "2023-11-14 22:13:20";

namespace {

// Pairs are named "fernwickvale-clock-PID-N" after the test process that made
// them; the semaphore's file has "sem." before the name.
const std::string PAIR_PREFIX = "fernwickvale-clock-";

// The pid in the name of a pair's file, or 0 when the name is none of ours.
pid_t pairOwner(std::string name) {
    if (name.compare(0, 4, "sem.") == 0) name.erase(0, 4);
    if (name.compare(0, PAIR_PREFIX.size(), PAIR_PREFIX) != 0) return 0;
    return static_cast<pid_t>(atol(name.c_str() + PAIR_PREFIX.size()));
}

void removePairsOfEndedTestProcesses() {
    DIR* dir = opendir("/dev/shm");
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
        pid_t owner = pairOwner(entry->d_name);
        if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH)
            unlink(("/dev/shm/" + std::string(entry->d_name)).c_str());
    }
    closedir(dir);
}

}  // namespace

std::vector<std::string> frozenClock(const std::string& clock) {
    return {"TZ=UTC", SANITIZER_OPTIONS, "LD_PRELOAD=" FAKETIME_LIBRARY, "FAKETIME=" + clock};
}

std::string makeClockState(const std::vector<std::string>& environment) {
    bool stopsTheClock = false;
    for (const std::string& entry : environment) stopsTheClock |= entry.compare(0, 9, "FAKETIME=") == 0;
    if (!stopsTheClock) return "";
    static const bool swept = (removePairsOfEndedTestProcesses(), true);
    (void)swept;
    static std::atomic<unsigned> made{0};
    const std::string name = "/" + PAIR_PREFIX + std::to_string(getpid()) + "-" + std::to_string(made++);
    // One pair for each run (shared with the run's own children only): the
    // library holds the semaphore while it reads the shared memory, and a run
    // killed meanwhile would stop every later run that waited on it.
    sem_t* semaphore = sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 1);
    if (semaphore == SEM_FAILED) return "";
    sem_close(semaphore);
    int memory = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (memory < 0 || ftruncate(memory, 4096) != 0) {
        if (memory >= 0) close(memory);
        sem_unlink(name.c_str());
        shm_unlink(name.c_str());
        return "";
    }
    close(memory);
    return "FAKETIME_SHARED=" + name + " " + name;
}

void removeClockState(const std::string& entry) {
    const size_t space = entry.find(' ');
    if (space == std::string::npos) return;
    const std::string name = entry.substr(space + 1);
    sem_unlink(name.c_str());
    shm_unlink(name.c_str());
}

void removeClockState(pid_t pid) {
    const std::string id = std::to_string(pid);
    unlink(("/dev/shm/faketime_shm_" + id).c_str());
    unlink(("/dev/shm/sem.faketime_sem_" + id).c_str());
}
