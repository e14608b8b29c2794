#include "links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <utility>
#include <vector>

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

std::string tooManyLinksWords(const std::string& path) {
    // Far enough to tell a loop from a chain that is only long.
    LinkChain chain = followLinks(path, 100000);
    if (chain.end == LinkChain::End::Loop || chain.links <= LINKS_FOLLOWED)
        return "a loop of links that never reaches a file";
    return "a chain of " + std::to_string(chain.links) + " links, more than the " + std::to_string(LINKS_FOLLOWED) +
           " that are followed";
}
