#include "safe_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "stale_files.h"
#include "temporary_names.h"

namespace {

// Gives a new file the owner, the group and the permission bits of the file
// it replaces; 0, or the errno of the call that failed. An owner or a group
// the user may not give is no error: the file keeps the user's own (root
// gives the old owner back, so that a run as root in a player's folder
// leaves the player's files the player's). Set-id and sticky bits are never
// taken: a data file has no use for them, and a set-group-id bit on a file
// that could not take the group would hand its program another group.
int takeModeOf(int fd, const struct stat& replaced) {
    const uid_t keep = static_cast<uid_t>(-1);
    const uid_t owner = replaced.st_uid == geteuid() ? keep : replaced.st_uid;
    if (fchown(fd, owner, replaced.st_gid) != 0) {
        if (errno != EPERM) return errno;
        if (owner != keep && fchown(fd, keep, replaced.st_gid) != 0 && errno != EPERM) return errno;
    }
    if (fchmod(fd, replaced.st_mode & 0777) != 0) return errno;
    return 0;
}

// Copies the regular file `name` of the folder to the new name `copy`, with
// its mode, and makes the copy durable; 0, or the errno of the call that
// failed (EPERM for a file that is no regular file). A failed copy leaves no
// name behind.
int copyAside(int folder, const std::string& name, const std::string& copy) {
    const int from = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0) return errno == ELOOP ? EPERM : errno;
    struct stat status;
    int error = fstat(from, &status) != 0 ? errno : S_ISREG(status.st_mode) ? 0 : EPERM;
    const int to = error != 0 ? -1 : openat(folder, copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (error == 0 && to < 0) error = errno;
    char buffer[65536];
    while (error == 0) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0) error = lastErrno();
        if (got <= 0) break;
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put = write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) error = lastErrno();
            done += put > 0 ? put : 0;
        }
    }
    if (error == 0) error = takeModeOf(to, status);
    if (error == 0 && fsync(to) != 0) error = errno;
    if (to >= 0 && close(to) != 0 && error == 0) error = lastErrno();
    close(from);
    if (error != 0 && to >= 0) unlinkat(folder, copy.c_str(), 0);
    return error;
}

// How a file system says that it cannot make unnamed files: a kernel without
// them takes the request for a folder (EISDIR), a file system without them
// refuses it. Any other failure is reported, not hidden by a second attempt.
bool cannotMakeUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == ENOTSUP || error == EISDIR || error == EINVAL || error == ENOENT;
}

// A file system that cannot flush a folder says so with these.
bool cannotSyncFolders(int error) { return error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP; }

}  // namespace

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        discard();
        take(other);
    }
    return *this;
}

void PendingFile::take(PendingFile& other) {
    file = other.file;
    held = other.held;
    folder = other.folder;
    finalName = std::move(other.finalName);
    temporary = std::move(other.temporary);
    shown = std::move(other.shown);
    other.file = nullptr;
    other.held = -1;
    other.temporary.clear();
}

// The temporary loses its name before the descriptor that holds its lock.
void PendingFile::discard() {
    if (!temporary.empty()) unlinkat(folder, temporary.c_str(), 0);
    temporary.clear();
    // What was written is thrown away, so a failed close loses nothing.
    if (file != nullptr) (void)fclose(file);
    file = nullptr;
    if (held >= 0) close(held);
    held = -1;
}

SafeFolder::~SafeFolder() {
    if (folder >= 0) close(folder);
}

FileError SafeFolder::open(const std::string& path, const std::string& shown, bool lockOptional, FolderAbilities can) {
    return openAt(AT_FDCWD, path, shown, lockOptional, can);
}

FileError SafeFolder::openAt(int base, const std::string& path, const std::string& shown, bool lockOptional,
                             FolderAbilities can) {
    shownAs = shown;
    abilities = can;
    folder = openat(base, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == EACCES && lockOptional) {
        folder = openat(base, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        lockable = false;
    }
    if (folder < 0) return lastError(shown.empty() ? path : shown);
    return {};
}

std::string SafeFolder::shownPath(const std::string& name) const {
    if (shownAs.empty()) return name;
    return shownAs.back() == '/' ? shownAs + name : shownAs + "/" + name;
}

bool SafeFolder::lock() { return !lockable || flock(folder, LOCK_EX) == 0; }

// Closing the folder at exit releases the lock should this fail.
void SafeFolder::unlock() {
    if (lockable) (void)flock(folder, LOCK_UN);
}

FileError SafeFolder::begin(const std::string& name, PendingFile& file) {
    file = PendingFile();
    file.folder = folder;
    file.finalName = name;
    file.shown = shownPath(name);
    struct stat replaced;
    bool replaces = fstatat(folder, name.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0;
    // A file that may be there but cannot be looked at would lose its mode.
    if (!replaces && errno != ENOENT) return lastError(file.shown);
    if (replaces && S_ISDIR(replaced.st_mode)) return {EISDIR, file.shown};
    // An unnamed file is named through /proc when it is complete; without
    // /proc the file gets its temporary name at once. An unnamed file needs
    // no lock of its own: it has a name only while the folder is locked.
    bool unnamed = abilities.unnamedFiles && access("/proc/self/fd", F_OK) == 0;
    int fd = unnamed ? openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    if (fd < 0 && unnamed && !cannotMakeUnnamedFiles(errno)) return lastError(file.shown);
    if (fd < 0) {
        FileError error = makeNamed(file, fd);
        if (error) return error;
    }
    if (replaces && S_ISREG(replaced.st_mode)) {
        FileError error = {takeModeOf(fd, replaced), file.shown};
        if (error) {
            close(fd);
            file.discard();
            return error;
        }
    }
    file.file = fdopen(fd, "w");
    if (file.file == nullptr) {
        FileError error = lastError(file.shown);
        close(fd);
        file.discard();
        return error;
    }
    return {};
}

// No unnamed files here: a named one, made and locked while the folder is
// locked, so that no other run takes it for a dead run's leftover. A
// temporary that cannot be locked is given up: another run would remove it.
FileError SafeFolder::makeNamed(PendingFile& file, int& fd) {
    if (!lock()) return lastError(file.shown);
    FileError failure;
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.temporary = temporaryName(temporaryPrefix(file.finalName));
        fd = openat(folder, file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) break;
        failure = lastError(file.shown);
        if (failure.error != EEXIST) break;
    }
    if (fd < 0) {
        file.temporary.clear();
    } else if (flock(fd, LOCK_EX) != 0) {
        failure = lastError(file.shown);
        close(fd);
        fd = -1;
        file.discard();
    }
    unlock();
    if (fd < 0) return failure;
    return {};
}

FileError SafeFolder::finish(PendingFile& file) {
    if (fflush(file.file) != 0 || fsync(fileno(file.file)) != 0) return lastError(file.shown);
    file.held = dup(fileno(file.file));
    if (file.held < 0) return lastError(file.shown);
    int closed = fclose(file.file);
    file.file = nullptr;
    if (closed != 0) return lastError(file.shown);
    return {};
}

FileError SafeFolder::giveTemporaryName(PendingFile& file) {
    if (!file.temporary.empty()) return {};
    std::string link = "/proc/self/fd/" + std::to_string(file.held);
    FileError failure;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = temporaryName(temporaryPrefix(file.finalName));
        if (linkat(AT_FDCWD, link.c_str(), folder, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file.temporary = candidate;
            return {};
        }
        failure = lastError(file.shown);
        if (failure.error != EEXIST) break;
    }
    return failure;
}

CommitError SafeFolder::commit(std::initializer_list<PendingFile*> files) {
    CommitError result;
    if (!lock()) {
        result.failure = lastError((*files.begin())->shown);
        for (PendingFile* file : files) file->discard();
        return result;
    }
    removeDeadRunsNames(files);
    // Every new file gets its name, and every file it replaces a second name,
    // before the first rename: a rename that frees a file's data takes much
    // longer than one that does not, and the renames are the only moment at
    // which a kill can part the files. The second names also let a failed
    // rename take back those before it. One file alone needs no second name.
    FileError& failure = result.failure;
    const bool takesBack = files.size() > 1 && abilities.hardLinks;
    std::vector<std::string> second;
    for (PendingFile* file : files) {
        second.emplace_back();
        failure = giveTemporaryName(*file);
        if (failure) break;
        if (!takesBack) continue;
        std::string candidate = temporaryName(temporaryPrefix(file->finalName));
        if (linkat(folder, file->finalName.c_str(), folder, candidate.c_str(), 0) == 0) {
            second.back() = candidate;
        } else if (errno == EPERM) {
            // The system lets only the owner link a file (fs.protected_hardlinks),
            // where the rename alone is allowed, as for a second user of a
            // shared world/: a copy keeps the old file instead.
            failure = {copyAside(folder, file->finalName, candidate), file->shown};
            if (failure) break;
            second.back() = candidate;
        } else if (errno != ENOENT) {
            failure = lastError(file->shown);
            break;
        }
    }
    size_t placed = 0;
    for (PendingFile* file : files) {
        if (failure) break;
        if (renameat(folder, file->temporary.c_str(), folder, file->finalName.c_str()) != 0) {
            failure = lastError(file->shown);
            break;
        }
        file->temporary.clear();
        ++placed;
    }
    if (failure) {
        // Takes back what was put in place, last first: the file it replaced
        // gets its name again, or the name goes where there was none. A
        // replaced file that cannot get its name back keeps its second one.
        for (size_t i = placed; i-- > 0;) {
            const PendingFile& file = *files.begin()[i];
            if (second[i].empty()) {
                unlinkat(folder, file.finalName.c_str(), 0);
            } else if (renameat(folder, second[i].c_str(), folder, file.finalName.c_str()) != 0) {
                const int error = errno;
                result.kept.push_back({file.shown, shownPath(second[i]), error});
            }
            second[i].clear();
        }
    } else if (lockable && fsync(folder) != 0 && !cannotSyncFolders(errno)) {
        failure = lastError(shownAs);
        result.inPlace = true;
    }
    for (const std::string& name : second)
        if (!name.empty()) unlinkat(folder, name.c_str(), 0);
    for (PendingFile* file : files) file->discard();
    unlock();
    return result;
}

// Runs with the folder locked, when no live run is between naming a file and
// putting it in place; a named file that a live run still writes is locked
// by that run and left alone.
void SafeFolder::removeDeadRunsNames(std::initializer_list<PendingFile*> files) {
    if (!lockable) return;
    removeUnlockedFiles(folder, [&](const char* entry) {
        for (const PendingFile* file : files) {
            const std::string prefix = temporaryPrefix(file->finalName);
            if (std::strncmp(entry, prefix.c_str(), prefix.size()) == 0 && isTemporarySuffix(entry + prefix.size()))
                return true;
        }
        return false;
    });
}

FolderReadLock::FolderReadLock(const std::string& path) {
    folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) (void)flock(folder, LOCK_SH);
}

FolderReadLock::~FolderReadLock() {
    if (folder >= 0) close(folder);
}
