#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

// Removes each name of the folder open as folder that matches(name) accepts
// and that is a regular file whose lock no live run holds: a run that still
// writes such a file keeps it locked, so it stays. A link is never followed,
// and no other kind of file is removed. The caller holds the folder's lock,
// so that no live run is between making such a name and locking it.
template <class Matches>
void removeUnlockedFiles(int folder, Matches matches) {
    if (!FILES_CAN_LOCK) return;
    int listing = folder >= 0 ? dup(folder) : -1;
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (dir == nullptr) {
        if (listing >= 0) close(listing);
        return;
    }
    rewinddir(dir);  // the copy shares the folder's read position
    while (dirent* entry = readdir(dir)) {
        if (!matches(entry->d_name)) continue;
        int fd = openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status;
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(folder, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}
