#include "new_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "temporary_names.h"

namespace {

// The mark of a live run on its folder: a read lock of the whole folder
// (an open file description's own, gone when the run is), apart from the
// flock that SafeFolder takes on the folder while it commits a file there.
bool markLive(int folder) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(folder, F_OFD_SETLK, &lock) == 0;
}

bool markedLive(int folder) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(folder, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

// The names in the folder open as folder, but for "." and "..".
std::vector<std::string> entriesOf(int folder) {
    std::vector<std::string> entries;
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (dir == nullptr) {
        if (listing >= 0) close(listing);
        return entries;
    }
    while (const dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries.emplace_back(entry->d_name);
    closedir(dir);
    return entries;
}

// Removes the folder name in parent and everything in it, following no link:
// each folder met is emptied of its files, then the folders go, the deepest
// first.
void removeTree(int parent, const std::string& name) {
    std::vector<std::pair<int, std::string>> folders = {{parent, name}};  // each with the folder it stands in
    std::vector<Descriptor> opened;
    for (size_t i = 0; i < folders.size(); ++i) {
        Descriptor folder(
            openat(folders[i].first, folders[i].second.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0) continue;
        for (const std::string& entry : entriesOf(folder.get()))
            if (unlinkat(folder.get(), entry.c_str(), 0) != 0 && errno == EISDIR)
                folders.emplace_back(folder.get(), entry);
        opened.push_back(std::move(folder));
    }
    for (size_t i = folders.size(); i-- > 0;) (void)unlinkat(folders[i].first, folders[i].second.c_str(), AT_REMOVEDIR);
}

// Removes the folders that dead runs left beside name: those of its
// temporary names that no live run marks. The caller holds the parent's
// lock, so no live run is between making such a folder and locking it.
void removeDeadRunsFolders(int parent, const std::string& name) {
    const std::string prefix = temporaryPrefix(name);
    for (const std::string& entry : entriesOf(parent)) {
        if (entry.compare(0, prefix.size(), prefix) != 0 || !isTemporarySuffix(entry.c_str() + prefix.size())) continue;
        Descriptor left(openat(parent, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (left.get() >= 0 && !markedLive(left.get())) removeTree(parent, entry);
    }
}

}  // namespace

NewFolder::~NewFolder() {
    if (!temporary.empty()) removeTree(parent, temporary);
}

FileError NewFolder::make(int in, const std::string& finalName, const std::string& shownAs) {
    parent = in;
    name = finalName;
    shown = shownAs;
    // A parent that cannot be read cannot be locked or swept; the folder is
    // still made there.
    Descriptor lock(openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lock.get() >= 0 && flock(lock.get(), LOCK_EX) != 0) return lastError(shown);
    if (lock.get() >= 0) removeDeadRunsFolders(parent, name);
    FileError failure;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = temporaryName(temporaryPrefix(name));
        if (mkdirat(parent, candidate.c_str(), 0777) == 0) {
            temporary = candidate;
            break;
        }
        failure = lastError(shown);
        if (failure.error != EEXIST) return failure;
    }
    if (temporary.empty()) return failure;
    folder = Descriptor(openat(parent, temporary.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0 || !markLive(folder.get())) return lastError(shown);
    return {};
}

FileError NewFolder::putInPlace(bool& taken) {
    taken = false;
    if (fsync(folder.get()) != 0 && errno != EINVAL) return lastError(shown);
    int renamed = renameat2(parent, temporary.c_str(), parent, name.c_str(), RENAME_NOREPLACE);
    if (renamed != 0 && errno == EINVAL) {
        // A file system that cannot refuse to replace: nothing must be there.
        struct stat status;
        if (fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
            errno = EEXIST;
        else
            renamed = renameat(parent, temporary.c_str(), parent, name.c_str());
    }
    if (renamed != 0) {
        taken = errno == EEXIST;
        return taken ? FileError{} : lastError(shown);
    }
    temporary.clear();
    Descriptor above(openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (above.get() >= 0 && fsync(above.get()) != 0 && errno != EINVAL) return lastError(shown);
    return {};
}
