#include "output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform.h"
#include "stale_files.h"
#include "temporary_names.h"

namespace {

// Room in a file name of 255 bytes for the dot, the mark and the suffix.
const size_t LONGEST_BASE = 200;

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

OutputFile::~OutputFile() {
    discard();
    if (folderFd >= 0) close(folderFd);
}

// The folder's lock only orders the runs beside one another: without it
// (a folder that cannot be opened for reading) each run still works alone.
void OutputFile::lockFolder() const {
    if (folderFd >= 0) (void)flock(folderFd, LOCK_EX);
}

void OutputFile::unlockFolder() const {
    if (folderFd >= 0) (void)flock(folderFd, LOCK_UN);
}

bool OutputFile::begin(const std::string& target) {
    path = target;
    folder = folderOf(target);
    prefix = folder + "/." + baseOf(target).substr(0, LONGEST_BASE) + TEMPORARY_MARK;
    folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int fd = -1;
    if (FILES_CAN_LINK && access("/proc/self/fd", F_OK) == 0) fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
        // No unnamed files here (or no /proc to name them through): a named
        // one, made fresh so that no other file is written through, and
        // locked before another run may look at it.
        lockFolder();
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary = temporaryName(prefix);
            fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0 || errno != EEXIST) break;
        }
        if (fd < 0) temporary.clear();
        if (fd >= 0) (void)flock(fd, LOCK_EX | LOCK_NB);
        unlockFolder();
    } else if (fd >= 0) {
        // Locked now, so that it is never seen named and unlocked.
        (void)flock(fd, LOCK_EX | LOCK_NB);
    }
    if (fd < 0) return false;
    held = dup(fd);
    file = held >= 0 ? fdopen(fd, "w") : nullptr;
    if (file == nullptr) {
        int error = errno;
        close(fd);
        discard();
        errno = error;
        return false;
    }
    return true;
}

bool OutputFile::name() {
    if (!temporary.empty()) return true;
    std::string link = "/proc/self/fd/" + std::to_string(held);
    lockFolder();
    bool named = false;
    for (int attempt = 0; attempt < 100 && !named; ++attempt) {
        std::string candidate = temporaryName(prefix);
        if (linkat(AT_FDCWD, link.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary = candidate;
            named = true;
        } else if (errno != EEXIST) {
            break;
        }
    }
    int error = errno;
    unlockFolder();
    errno = error;
    return named;
}

bool OutputFile::commit() {
    errno = 0;
    bool written = fflush(file) == 0 && name();
    int error = errno;
    // A full disk can show only when the file is closed, on some file systems.
    if (fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    file = nullptr;
    bool done = written && rename(temporary.c_str(), path.c_str()) == 0;
    if (written && !done) error = errno;
    if (done) temporary.clear();
    discard();
    if (done) removeStaleTemporaries();
    errno = error != 0 ? error : EIO;
    return done;
}

// The temporary loses its name before its lock.
void OutputFile::discard() {
    if (file != nullptr) fclose(file);
    file = nullptr;
    if (!temporary.empty()) unlink(temporary.c_str());
    temporary.clear();
    if (held >= 0) close(held);
    held = -1;
}

// With the folder locked no live run is between making a name and locking
// it; a temporary that a live run holds is locked and left alone.
void OutputFile::removeStaleTemporaries() const {
    const std::string mine = prefix.substr(folder.size() + 1);
    lockFolder();
    removeUnlockedFiles(folderFd, [&](const char* name) {
        return std::strncmp(name, mine.c_str(), mine.size()) == 0 && isTemporarySuffix(name + mine.size());
    });
    unlockFolder();
}
