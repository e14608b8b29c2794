#include "links.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>
#include <utility>
#include <vector>

const char* const LOOP_OF_LINKS = "a loop of links that never reaches a file";

namespace {

// The folder part of path with its slash, "" for a name of the current folder.
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The folder that the last name of path stands in: "." for the current
// folder, "/" for the root.
std::string folderToLookUp(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool sharedSticky(const struct stat& folder) { return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH); }

// Called for each link that a look-up meets: its path as reached, its
// status and the folder it stands in; false stops the look-up.
using LinkVisit = std::function<bool(const std::string& link, const struct stat& status, const std::string& folder)>;

// Looks path up name by name as the system goes, each link's target taking
// the place of its name, and shows each link met to visit. Gives how many
// links were met, or -1 when there are more than limit (a loop never ends).
// The look-up stops at the first name that cannot be looked at (one that
// does not exist ends a chain too), and before the last name of path unless
// lastName.
int walkLinks(const std::string& path, int limit, bool lastName, const LinkVisit& visit) {
    std::vector<std::string> names;  // the names still to go, the next last
    auto push = [&names](const std::string& text) {
        std::vector<std::string> parts;
        for (size_t start = 0; start <= text.size();) {
            size_t slash = std::min(text.find('/', start), text.size());
            parts.push_back(text.substr(start, slash - start));
            start = slash + 1;
        }
        names.insert(names.end(), parts.rbegin(), parts.rend());
    };
    std::string reached = path[0] == '/' ? "/" : "";  // holds no link
    push(path);
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        if (names.empty() && !lastName) break;
        if (name.empty() || name == ".") continue;
        const std::string next = reached.empty() ? name : reached.back() == '/' ? reached + name : reached + "/" + name;
        struct stat status;
        if (lstat(next.c_str(), &status) != 0) return links;
        if (!S_ISLNK(status.st_mode)) {
            reached = next;
            continue;
        }
        if (++links > limit) return -1;
        if (!visit(next, status, reached.empty() ? "." : reached)) return links;
        std::string target;
        if (readLinkText(next, target) != 0 || target.empty()) return links;
        if (target[0] == '/') reached = "/";
        push(target);
    }
    return links;
}

}  // namespace

int readLinkText(const std::string& path, std::string& target) {
    for (size_t room = 256;; room *= 2) {
        std::vector<char> text(room);
        const ssize_t length = readlink(path.c_str(), text.data(), text.size());
        if (length < 0) return errno;
        if (static_cast<size_t>(length) < room) {
            target.assign(text.data(), static_cast<size_t>(length));
            return 0;
        }
    }
}

bool guardLetsFollow(const struct stat& link, const struct stat& folder) {
    return !sharedSticky(folder) || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

std::string guardedLinkWords(const std::string& folder) {
    return "a link of another user in \"" + folder +
           "\", a sticky folder that everyone may write, where a link is followed only for its owner or the "
           "folder's";
}

GuardedLink guardedFolderLink(const std::string& path) {
    GuardedLink found;
    walkLinks(path, 1000, false, [&found](const std::string& link, const struct stat& status, const std::string& in) {
        struct stat folder;
        if (stat(in.c_str(), &folder) != 0 || guardLetsFollow(status, folder)) return true;
        found = {link, in};
        return false;
    });
    return found;
}

LinkChain followLinks(const std::string& path, int limit) {
    LinkChain chain;
    chain.target = path;
    std::set<std::pair<dev_t, ino_t>> seen;
    for (;;) {
        const GuardedLink onTheWay = guardedFolderLink(chain.target);
        if (!onTheWay.link.empty()) {
            chain.end = LinkChain::End::Guarded;
            chain.target = onTheWay.link;
            chain.folder = onTheWay.folder;
            return chain;
        }
        struct stat status;
        if (lstat(chain.target.c_str(), &status) != 0) {
            if (errno == ENOENT) return chain;
            chain.end = LinkChain::End::Failed;
            chain.error = errno;
            return chain;
        }
        if (!S_ISLNK(status.st_mode)) return chain;
        struct stat folder;
        const std::string folderPath = folderToLookUp(chain.target);
        if (stat(folderPath.c_str(), &folder) != 0) {
            chain.end = LinkChain::End::Failed;
            chain.error = errno;
            return chain;
        }
        if (!guardLetsFollow(status, folder)) {
            chain.end = LinkChain::End::Guarded;
            chain.folder = folderPath;
            return chain;
        }
        if (!seen.insert({status.st_dev, status.st_ino}).second) {
            chain.end = LinkChain::End::Loop;
            return chain;
        }
        if (chain.links == limit) {
            chain.end = LinkChain::End::TooLong;
            return chain;
        }
        std::string next;
        chain.error = readLinkText(chain.target, next);
        if (chain.error != 0 || next.empty()) {
            chain.end = LinkChain::End::Failed;
            if (chain.error == 0) chain.error = ENOENT;
            return chain;
        }
        chain.target = next[0] == '/' ? next : folderOf(chain.target) + next;
        ++chain.links;
    }
}

std::string tooManyLinksWords(const std::string& path) {
    // Far enough to tell a loop from a chain that is only long: a chain of
    // more links than this is taken for a loop.
    const int links =
        walkLinks(path, 1000, true, [](const std::string&, const struct stat&, const std::string&) { return true; });
    if (links < 0 || links <= LINKS_FOLLOWED) return LOOP_OF_LINKS;
    return "a chain of " + std::to_string(links) + " links, more than the " + std::to_string(LINKS_FOLLOWED) +
           " that are followed";
}
