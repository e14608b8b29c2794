/*
 * Counts waiting processes by matching the file's device and inode against the entries of
 * /proc/locks; a path that stat fails on counts as 0.
 */
#include "lock_waiters.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

size_t lockWaiters(const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return 0;
    char file[64];
    // Same form as in the listing: device 8:1 with inode 1234 becomes "08:01:1234".
    snprintf(file, sizeof file, "%02x:%02x:%lu", major(status.st_dev), minor(status.st_dev),
             static_cast<unsigned long>(status.st_ino));
    std::ifstream locks("/proc/locks");
    std::set<std::string> waiters;
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, arrow, kind, advisory, mode, pid, id;
        fields >> number >> arrow >> kind >> advisory >> mode >> pid >> id;
        // Lines of lock holders lack the arrow, so their fields sit one place earlier and fail
        // this test.
        if (arrow == "->" && id == file) waiters.insert(pid);
    }
    return waiters.size();
}
