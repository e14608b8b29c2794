#include "links.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

const char* const LOOP_OF_LINKS = "a loop of links that never reaches a file";

namespace {

bool sharedSticky(const struct stat& folder) { return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH); }

// Puts the names of text on names, to be taken from the back in order.
void pushNames(std::vector<std::string>& names, const std::string& text) {
    std::vector<std::string> parts;
    for (size_t start = 0; start <= text.size();) {
        const size_t slash = std::min(text.find('/', start), text.size());
        parts.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    names.insert(names.end(), parts.rbegin(), parts.rend());
}

std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The text of the link `name` in the folder open as folder; 0 or the errno.
int readLinkAt(int folder, const std::string& name, std::string& target) {
    for (size_t room = 256;; room *= 2) {
        std::vector<char> text(room);
        const ssize_t length = readlinkat(folder, name.c_str(), text.data(), text.size());
        if (length < 0) return errno;
        if (static_cast<size_t>(length) < room) {
            target.assign(text.data(), static_cast<size_t>(length));
            return 0;
        }
    }
}

// Counts the links that looking path up goes through, name by name as the
// system goes, each link's target taking the place of its name; -1 when
// there are more than limit (a loop never ends). The look-up stops at the
// first name that cannot be looked at.
int linksOnTheWay(const std::string& path, int limit) {
    std::vector<std::string> names;                   // the names still to go, the next last
    std::string reached = path[0] == '/' ? "/" : "";  // holds no link
    pushNames(names, path);
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        if (name.empty() || name == ".") continue;
        const std::string next = joined(reached, name);
        struct stat status;
        if (lstat(next.c_str(), &status) != 0) return links;
        if (!S_ISLNK(status.st_mode)) {
            reached = next;
            continue;
        }
        if (++links > limit) return -1;
        std::string target;
        if (readLinkText(next, target) != 0 || target.empty()) return links;
        if (target[0] == '/') reached = "/";
        pushNames(names, target);
    }
    return links;
}

}  // namespace

Descriptor::~Descriptor() {
    if (value >= 0) close(value);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (value >= 0) close(value);
        value = other.value;
        other.value = -1;
    }
    return *this;
}

int readLinkText(const std::string& path, std::string& target) { return readLinkAt(AT_FDCWD, path, target); }

bool guardLetsFollow(const struct stat& link, const struct stat& folder) {
    return !sharedSticky(folder) || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

std::string guardedLinkWords(const std::string& folder) {
    return "a link of another user in \"" + folder +
           "\", a sticky folder that everyone may write, where a link is followed only for its owner or the "
           "folder's";
}

GuardedPlace lookUpGuarded(const std::string& path) {
    GuardedPlace place;
    auto failed = [&place](int error) {
        place.end = GuardedPlace::End::Failed;
        place.error = error;
        place.folder = Descriptor();
        return std::move(place);
    };
    const bool absolute = !path.empty() && path[0] == '/';
    Descriptor folder(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return failed(errno);
    std::string reached = absolute ? "/" : "";  // the folder as messages give it
    std::vector<std::string> names;             // the names still to go, the next last
    pushNames(names, path);
    int links = 0;
    while (!names.empty()) {
        const bool last = names.size() == 1;
        const std::string name = names.back();
        names.pop_back();
        if (!last && (name.empty() || name == ".")) continue;
        const std::string shown = last && (name.empty() || name == ".") ? "." : name;
        struct stat status;
        if (fstatat(folder.get(), shown.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (!last || errno != ENOENT) return failed(errno);
            place.name = shown;  // a name that is to be made
            break;
        }
        if (S_ISLNK(status.st_mode)) {
            struct stat folderStatus;
            if (fstat(folder.get(), &folderStatus) != 0) return failed(errno);
            if (!guardLetsFollow(status, folderStatus)) {
                place.end = GuardedPlace::End::Guarded;
                place.link = joined(reached, name);
                place.linkFolder = reached.empty() ? "." : reached;
                place.linkIsThePath = last && place.lastLinks == 0;
                place.folder = Descriptor();
                return place;
            }
            if (++links > LINKS_FOLLOWED) {
                place.end = GuardedPlace::End::TooMany;
                place.folder = Descriptor();
                return place;
            }
            if (last) ++place.lastLinks;
            std::string target;
            const int error = readLinkAt(folder.get(), name, target);
            if (error != 0) return failed(error);
            if (target.empty()) return failed(ENOENT);
            if (target[0] == '/') {
                folder = Descriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (folder.get() < 0) return failed(errno);
                reached = "/";
            }
            pushNames(names, target);
            continue;
        }
        if (last) {
            place.name = shown;
            break;
        }
        if (!S_ISDIR(status.st_mode)) return failed(ENOTDIR);
        Descriptor next(openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) return failed(errno);
        folder = std::move(next);
        reached = joined(reached, name);
    }
    place.folder = std::move(folder);
    return place;
}

std::string tooManyLinksWords(const std::string& path) {
    // Far enough to tell a loop from a chain that is only long: a chain of
    // more links than this is taken for a loop.
    const int links = linksOnTheWay(path, 1000);
    if (links < 0 || links <= LINKS_FOLLOWED) return LOOP_OF_LINKS;
    return "a chain of " + std::to_string(links) + " links, more than the " + std::to_string(LINKS_FOLLOWED) +
           " that are followed";
}
