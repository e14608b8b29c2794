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

// An open descriptor, closed when its owner goes away.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : value(fd) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : value(other.value) { other.value = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return value; }

private:
    int value = -1;
};

// Where a path leads when it is looked up name by name, as the system looks
// it up but with the guard for shared folders on whatever the system's own
// setting: each folder is opened from the one before it without following a
// link, and each link is read and followed here, so that what is looked at
// is what is used afterwards (no name can be swapped for a link between).
struct GuardedPlace {
    enum class End {
        Name,     // folder and name: the last name, no link (a file of any kind, or none yet)
        TooMany,  // more than LINKS_FOLLOWED links, a loop or a chain
        Guarded,  // a link that the guard stops: link and linkFolder
        Failed,   // a step failed: error
    };
    End end = End::Name;
    Descriptor folder;           // for Name: the folder, open with O_PATH
    std::string name;            // for Name: the last name in it ("." for the folder itself)
    int lastLinks = 0;           // the links followed at the last name
    std::string link;            // for Guarded: the link, as the look-up reached it
    std::string linkFolder;      // for Guarded: the folder it stands in
    bool linkIsThePath = false;  // for Guarded: the link is the path itself, not one on the way
    int error = 0;
};
GuardedPlace lookUpGuarded(const std::string& path);

// The words for a link that the guard stops, in the folder given, after "is"
// or "it is".
std::string guardedLinkWords(const std::string& folder);

// The words for a loop of links, after "is" or "it is".
extern const char* const LOOP_OF_LINKS;

// What stands at path when looking it up failed with ELOOP, in words that
// follow "it is" or the path: "a loop of links that never reaches a file" or
// "a chain of 60 links, more than the 40 that are followed". The links are
// counted as the system follows them, those of its folders included.
std::string tooManyLinksWords(const std::string& path);
