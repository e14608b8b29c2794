/*
 * Turns a path into an open folder and the last name in it, ready for the caller to write there.
 * When asked, it first makes the folders of the name, looking up each longer prefix from the start
 * again. The first trouble ends the work and comes back as words.
 */
#include "followed_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Why a look-up of path ended elsewhere than at a name, "" when it did not.
std::string troubleOf(const GuardedPlace& found, const std::string& path) {
    switch (found.end) {
        case GuardedPlace::End::Name: return "";
        case GuardedPlace::End::TooMany: return "it is " + tooManyLinksWords(path);
        case GuardedPlace::End::Guarded:
            return found.linkIsThePath
                       ? "it is " + guardedLinkWords(found.linkFolder)
                       : "it goes through \"" + found.link + "\", " + guardedLinkWords(found.linkFolder);
        case GuardedPlace::End::Failed:
            return found.error == ELOOP ? "it is " + tooManyLinksWords(path) : strerror(found.error);
    }
    return "";
}

// Makes the folder name in the folder open as at, and its name durable there.
int makeFolder(int at, const std::string& name) {
    // Anything already at the name counts as success, even a plain file, and is not synced again.
    if (mkdirat(at, name.c_str(), 0777) != 0) return errno == EEXIST ? 0 : errno;
    Descriptor holder(openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // EINVAL is how a file system says that it cannot sync a folder, so it is let pass.
    if (holder.get() >= 0 && fsync(holder.get()) != 0 && errno != EINVAL) return errno;
    return 0;
}

}  // namespace

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

WritePlace placeToWrite(const std::string& folder, const std::string& name, bool makeFolders) {
    WritePlace place;
    const std::string path = joined(folder, name);
    // For "a/b/c.txt" this makes "a", then "a/b"; the last name is never made.
    for (size_t slash = name.find('/'); makeFolders && slash != std::string::npos; slash = name.find('/', slash + 1)) {
        GuardedPlace on = lookUpGuarded(joined(folder, name.substr(0, slash)));
        place.trouble = troubleOf(on, path);
        if (place.trouble.empty()) {
            const int error = makeFolder(on.folder.get(), on.name);
            if (error != 0) place.trouble = strerror(error);
        }
        if (!place.trouble.empty()) return place;
    }
    GuardedPlace found = lookUpGuarded(path);
    place.trouble = troubleOf(found, path);
    // The folder is handed over even when there is trouble, so callers must check trouble first.
    place.folder = std::move(found.folder);
    place.name = found.name;
    return place;
}
