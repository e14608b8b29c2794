#include "world_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

const char* const FOLDER = "world";
const int SUFFIX_LENGTH = 6;

// The temporary names this program gives: "." + a world file's name + "." +
// six letters or digits.
bool isTemporaryName(const char* entry) {
    for (const char* name : {".map.", ".seed."}) {
        size_t prefix = std::strlen(name);
        if (std::strncmp(entry, name, prefix) != 0 || std::strlen(entry) != prefix + SUFFIX_LENGTH) continue;
        for (const char* c = entry + prefix; *c != '\0'; ++c)
            if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) return false;
        return true;
    }
    return false;
}

// A name that no other file in the folder is likely to have; the caller
// retries on a clash. It draws nothing from rand, whose sequence makes the world.
std::string candidateName(const std::string& name) {
    static unsigned long counter = 0;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long mixed = static_cast<unsigned long>(now.tv_nsec) * 2654435761ul ^
                          static_cast<unsigned long>(getpid()) * 40503ul ^ ++counter * 2246822519ul;
    const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string result = "." + name + ".";
    for (int i = 0; i < SUFFIX_LENGTH; ++i, mixed /= 62) result += letters[mixed % 62];
    return result;
}

}  // namespace

WorldFolder::~WorldFolder() {
    if (folder >= 0) close(folder);
}

bool WorldFolder::open() {
    folder = ::open(FOLDER, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return folder >= 0;
}

bool WorldFolder::lock() { return flock(folder, LOCK_EX) == 0; }

void WorldFolder::unlock() { flock(folder, LOCK_UN); }

bool WorldFolder::begin(PendingFile& file, const char* name, bool allowUnnamed) {
    file.name = name;
    file.temporary.clear();
    struct stat existing;
    if (fstatat(folder, name, &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // An unnamed file is named through /proc when it is complete; without
    // /proc the file gets its temporary name at once.
    bool unnamed = allowUnnamed && access("/proc/self/fd", F_OK) == 0;
    int fd = unnamed ? openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    if (fd < 0) {
        // No unnamed files here: a named one, made and locked while the folder
        // is locked, so that no other run takes it for a dead run's leftover.
        if (!lock()) return false;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            file.temporary = candidateName(name);
            fd = openat(folder, file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd >= 0) flock(fd, LOCK_EX);
        int error = errno;
        unlock();
        if (fd < 0) {
            file.temporary.clear();
            errno = error;
            return false;
        }
    } else {
        flock(fd, LOCK_EX);
    }
    file.stream = fdopen(fd, "w");
    if (file.stream == nullptr) {
        int error = errno;
        close(fd);
        discard(file);
        errno = error;
        return false;
    }
    return true;
}

bool WorldFolder::finish(PendingFile& file) {
    errno = 0;
    bool done = fflush(file.stream) == 0 && fsync(fileno(file.stream)) == 0;
    if (!done && errno == 0) errno = EIO;
    return done;
}

void WorldFolder::discard(PendingFile& file) {
    if (!file.temporary.empty()) unlinkat(folder, file.temporary.c_str(), 0);
    file.temporary.clear();
    if (file.stream != nullptr) fclose(file.stream);
    file.stream = nullptr;
}

bool WorldFolder::giveTemporaryName(PendingFile& file) {
    if (!file.temporary.empty()) return true;
    std::string link = "/proc/self/fd/" + std::to_string(fileno(file.stream));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = candidateName(file.name);
        if (linkat(AT_FDCWD, link.c_str(), folder, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file.temporary = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool WorldFolder::commit(std::initializer_list<PendingFile*> files, const PendingFile*& failed) {
    failed = nullptr;
    if (!lock()) {
        failed = *files.begin();
        int error = errno;
        for (PendingFile* file : files) discard(*file);
        errno = error;
        return false;
    }
    removeStaleTemporaries();
    // Every new file gets its name, and every file it replaces a second name,
    // before the first rename: a rename that frees a file's data takes much
    // longer than one that does not, and the renames are the only moment at
    // which a kill can part the files.
    std::vector<std::string> replaced;
    for (PendingFile* file : files) {
        if (failed == nullptr && !giveTemporaryName(*file)) failed = file;
        std::string second = candidateName(file->name);
        if (failed == nullptr && linkat(folder, file->name.c_str(), folder, second.c_str(), 0) == 0)
            replaced.push_back(second);
    }
    for (PendingFile* file : files) {
        if (failed != nullptr) break;
        if (renameat(folder, file->temporary.c_str(), folder, file->name.c_str()) != 0)
            failed = file;
        else
            file->temporary.clear();
    }
    int error = errno;
    // The names are durable once the folder is; the files are in place either way.
    if (failed == nullptr) fsync(folder);
    for (const std::string& name : replaced) unlinkat(folder, name.c_str(), 0);
    for (PendingFile* file : files) discard(*file);
    unlock();
    errno = error;
    return failed == nullptr;
}

// Runs with the folder locked, when no live run is between naming a file and
// putting it in place; a named file that a live run still writes is locked
// by that run and left alone.
void WorldFolder::removeStaleTemporaries() {
    int listing = dup(folder);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (dir == nullptr) {
        if (listing >= 0) close(listing);
        return;
    }
    rewinddir(dir);
    while (dirent* entry = readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) continue;
        int fd = openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status;
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(folder, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}
