#include "world_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform.h"
#include "stale_files.h"
#include "temporary_names.h"

namespace {

const char* const FOLDER = "world";
// Temporary names are "." + a world file's name + the mark + the suffix.
bool isTemporaryName(const char* entry) {
    for (const char* name : {".map", ".seed"}) {
        std::string prefix = std::string(name) + TEMPORARY_MARK;
        if (std::strncmp(entry, prefix.c_str(), prefix.size()) == 0) return isTemporarySuffix(entry + prefix.size());
    }
    return false;
}

std::string candidateName(const std::string& name) { return temporaryName("." + name + TEMPORARY_MARK); }

// Gives a new file the permission bits and the group of the file it replaces.
// A group the user may not give is no error: the file keeps the user's own.
// Set-id and sticky bits are not taken: a data file has no use for them.
bool takeModeOf(int fd, const struct stat& replaced) {
    if (fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0 && errno != EPERM) return false;
    return fchmod(fd, replaced.st_mode & 0777) == 0;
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
    folder = other.folder;
    finalName = std::move(other.finalName);
    temporary = std::move(other.temporary);
    other.file = nullptr;
    other.temporary.clear();
}

void PendingFile::discard() {
    if (!temporary.empty()) unlinkat(folder, temporary.c_str(), 0);
    temporary.clear();
    if (file != nullptr) fclose(file);
    file = nullptr;
}

WorldFolder::~WorldFolder() {
    if (folder >= 0) close(folder);
}

WorldError WorldFolder::open() {
    folder = ::open(FOLDER, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return {errno, FOLDER};
    return {};
}

bool WorldFolder::lock() { return flock(folder, LOCK_EX) == 0; }

// Closing the folder at exit releases the lock should this fail.
void WorldFolder::unlock() { (void)flock(folder, LOCK_UN); }

WorldError WorldFolder::begin(const char* name, PendingFile& file, bool allowUnnamed) {
    file = PendingFile();
    file.folder = folder;
    file.finalName = name;
    const WorldError failure{0, file.path()};
    struct stat replaced;
    bool replaces = fstatat(folder, name, &replaced, AT_SYMLINK_NOFOLLOW) == 0;
    // A file that may be there but cannot be looked at would lose its mode.
    if (!replaces && errno != ENOENT) return {errno, failure.path};
    if (replaces && S_ISDIR(replaced.st_mode)) return {EISDIR, failure.path};
    // An unnamed file is named through /proc when it is complete; without
    // /proc the file gets its temporary name at once. An unnamed file needs
    // no lock of its own: it has a name only while the folder is locked.
    bool unnamed = allowUnnamed && FILES_CAN_LINK && access("/proc/self/fd", F_OK) == 0;
    int fd = unnamed ? openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    if (fd < 0) {
        WorldError error = makeNamed(name, file, fd);
        if (error) return error;
    }
    if (replaces && S_ISREG(replaced.st_mode) && !takeModeOf(fd, replaced)) {
        int error = errno;
        close(fd);
        file.discard();
        return {error, failure.path};
    }
    file.file = fdopen(fd, "w");
    if (file.file == nullptr) {
        int error = errno;
        close(fd);
        file.discard();
        return {error, failure.path};
    }
    return {};
}

// No unnamed files here: a named one, made and locked while the folder is
// locked, so that no other run takes it for a dead run's leftover.
WorldError WorldFolder::makeNamed(const char* name, PendingFile& file, int& fd) {
    if (!lock()) return {errno, file.path()};
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.temporary = candidateName(name);
        fd = openat(folder, file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        error = errno;
        if (fd >= 0 || error != EEXIST) break;
    }
    if (fd < 0) {
        file.temporary.clear();
    } else if (flock(fd, LOCK_EX) != 0) {
        error = errno;
        close(fd);
        fd = -1;
        file.discard();
    }
    unlock();
    if (fd < 0) return {error != 0 ? error : EEXIST, file.path()};
    return {};
}

WorldError WorldFolder::finish(PendingFile& file) {
    if (fflush(file.file) != 0 || fsync(fileno(file.file)) != 0) return {errno != 0 ? errno : EIO, file.path()};
    return {};
}

bool WorldFolder::giveTemporaryName(PendingFile& file) {
    if (!file.temporary.empty()) return true;
    std::string link = "/proc/self/fd/" + std::to_string(fileno(file.file));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = candidateName(file.finalName);
        if (linkat(AT_FDCWD, link.c_str(), folder, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file.temporary = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

WorldError WorldFolder::commit(std::initializer_list<PendingFile*> files) {
    if (!lock()) return {errno, (*files.begin())->path()};
    removeStaleTemporaries();
    // Every new file gets its name, and every file it replaces a second name,
    // before the first rename: a rename that frees a file's data takes much
    // longer than one that does not, and the renames are the only moment at
    // which a kill can part the files. The second names also let a failed
    // rename take back those before it.
    WorldError failure;
    std::vector<std::string> second;
    for (PendingFile* file : files) {
        second.emplace_back();
        if (!giveTemporaryName(*file)) {
            failure = {errno, file->path()};
            break;
        }
        if (!FILES_CAN_LINK) continue;
        std::string candidate = candidateName(file->finalName);
        if (linkat(folder, file->finalName.c_str(), folder, candidate.c_str(), 0) == 0) {
            second.back() = candidate;
        } else if (errno != ENOENT) {
            failure = {errno, file->path()};
            break;
        }
    }
    size_t placed = 0;
    for (PendingFile* file : files) {
        if (failure) break;
        if (renameat(folder, file->temporary.c_str(), folder, file->finalName.c_str()) != 0) {
            failure = {errno, file->path()};
            break;
        }
        file->temporary.clear();
        ++placed;
    }
    if (failure) {
        // Takes back what was put in place, last first: the file it replaced
        // gets its name again, or the name goes where there was none.
        for (size_t i = placed; i-- > 0;) {
            const std::string& name = files.begin()[i]->finalName;
            if (second[i].empty())
                unlinkat(folder, name.c_str(), 0);
            else if (renameat(folder, second[i].c_str(), folder, name.c_str()) == 0)
                second[i].clear();
        }
    } else if (fsync(folder) != 0 && !cannotSyncFolders(errno)) {
        failure = {errno, FOLDER};
    }
    for (const std::string& name : second)
        if (!name.empty()) unlinkat(folder, name.c_str(), 0);
    for (PendingFile* file : files) file->discard();
    unlock();
    return failure;
}

// Runs with the folder locked, when no live run is between naming a file and
// putting it in place; a named file that a live run still writes is locked
// by that run and left alone.
void WorldFolder::removeStaleTemporaries() { removeUnlockedFiles(folder, isTemporaryName); }
