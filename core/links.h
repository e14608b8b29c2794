#pragma once

#include <sys/stat.h>

#include <string>

// The most links the system follows while it looks a path up (Linux's
// MAXSYMLINKS): a longer chain fails with ELOOP as a loop does.
const int LINKS_FOLLOWED = 40;

// The text of the link at path, in target; 0, or the errno of the call that
// failed.
int readLinkText(const std::string& path, std::string& target);

// Whether the system's guard for links in shared folders would let this
// process follow the link `link`, which stands in the folder `folder`, were
// the guard on (fs.protected_symlinks=1): in a sticky folder that everyone
// may write (such as /tmp), only a link that the process or the folder's
// owner owns is followed, so that no other user's planted link leads the
// process to a file of their choosing.
bool guardLetsFollow(const struct stat& link, const struct stat& folder);

// The words for a link that the guard stops, after "is" or "it is".
std::string guardedLinkWords(const std::string& folder);

// Where a chain of links that starts at path leads.
struct LinkChain {
    enum class End {
        Name,     // target is no link: a file of any kind, or a name that does not exist yet
        Loop,     // a link of the chain leads back to one before it
        TooLong,  // more than LINKS_FOLLOWED links
        Guarded,  // target is a link that the guard for shared folders stops; folder is where it stands
        Failed,   // a step could not be looked at (error)
    };
    End end = End::Name;
    std::string target;  // the last name reached
    std::string folder;  // for Guarded: the folder of the link
    int links = 0;       // how many links were followed; for a loop, how many it holds before it comes back
    int error = 0;
};

// Follows the links at path one by one, each relative to its own folder,
// without following more than `limit` of them, and none that the guard for
// shared folders stops. Intermediate folders are looked up by the system
// as usual.
LinkChain followLinks(const std::string& path, int limit = LINKS_FOLLOWED);

// The first link among the folders of path (not its last name) that the
// guard for shared folders stops: its path as the look-up reached it, and
// the folder it stands in. Both "" when there is none.
struct GuardedLink {
    std::string link, folder;
};
GuardedLink guardedFolderLink(const std::string& path);

// The words for a loop of links, after "is" or "it is".
extern const char* const LOOP_OF_LINKS;

// What stands at path when looking it up failed with ELOOP, in words that
// follow "it is" or the path: "a loop of links that never reaches a file" or
// "a chain of 60 links, more than the 40 that are followed". The links are
// counted as the system follows them, those of its folders included.
std::string tooManyLinksWords(const std::string& path);
