#include "links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

}  // namespace

LinkChain followLinks(const std::string& path, int limit) {
    LinkChain chain;
    chain.target = path;
    std::set<std::pair<dev_t, ino_t>> seen;
    for (;;) {
        struct stat status;
        if (lstat(chain.target.c_str(), &status) != 0) {
            if (errno == ENOENT) return chain;
            chain.end = LinkChain::End::Failed;
            chain.error = errno;
            return chain;
        }
        if (!S_ISLNK(status.st_mode)) return chain;
        if (!seen.insert({status.st_dev, status.st_ino}).second) {
            chain.end = LinkChain::End::Loop;
            return chain;
        }
        if (chain.links == limit) {
            chain.end = LinkChain::End::TooLong;
            return chain;
        }
        std::vector<char> text(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 2);
        ssize_t length = readlink(chain.target.c_str(), text.data(), text.size());
        if (length < 0 || static_cast<size_t>(length) >= text.size()) {
            chain.end = LinkChain::End::Failed;
            chain.error = length < 0 ? errno : ENAMETOOLONG;
            return chain;
        }
        std::string next(text.data(), static_cast<size_t>(length));
        chain.target = next[0] == '/' ? next : folderOf(chain.target) + next;
        ++chain.links;
    }
}

namespace {

// The links that looking path up goes through, name by name as the system
// goes, each link's target taking the place of its name; -1 when there are
// more than limit (a loop never ends). The look-up stops at the first name
// that cannot be looked at (one that does not exist ends a chain too).
int linksOnTheWay(const std::string& path, int limit) {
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
        if (name.empty() || name == ".") continue;
        const std::string next = reached.empty() ? name : reached.back() == '/' ? reached + name : reached + "/" + name;
        struct stat status;
        if (lstat(next.c_str(), &status) != 0) return links;
        if (!S_ISLNK(status.st_mode)) {
            reached = next;
            continue;
        }
        if (++links > limit) return -1;
        std::vector<char> text(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 2);
        const ssize_t length = readlink(next.c_str(), text.data(), text.size());
        if (length <= 0 || static_cast<size_t>(length) >= text.size()) return links;
        const std::string target(text.data(), static_cast<size_t>(length));
        if (target[0] == '/') reached = "/";
        push(target);
    }
    return links;
}

}  // namespace

std::string tooManyLinksWords(const std::string& path) {
    // Far enough to tell a loop from a chain that is only long: a chain of
    // more links than this is taken for a loop.
    const int links = linksOnTheWay(path, 1000);
    if (links < 0 || links <= LINKS_FOLLOWED) return LOOP_OF_LINKS;
    return "a chain of " + std::to_string(links) + " links, more than the " + std::to_string(LINKS_FOLLOWED) +
           " that are followed";
}
