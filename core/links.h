#pragma once

#include <string>

// The most links the system follows while it looks a path up (Linux's
// MAXSYMLINKS): a longer chain fails with ELOOP as a loop does.
const int LINKS_FOLLOWED = 40;

// Where a chain of links that starts at path leads.
struct LinkChain {
    enum class End {
        Name,     // target is no link: a file of any kind, or a name that does not exist yet
        Loop,     // a link of the chain leads back to one before it
        TooLong,  // more than LINKS_FOLLOWED links
        Failed,   // a step could not be looked at (error)
    };
    End end = End::Name;
    std::string target;  // the last name reached
    int links = 0;       // how many links were followed; for a loop, how many it holds before it comes back
    int error = 0;
};

// Follows the links at path one by one, each relative to its own folder,
// without following more than `limit` of them. Intermediate folders are
// looked up by the system as usual.
LinkChain followLinks(const std::string& path, int limit = LINKS_FOLLOWED);

// The words for a loop of links, after "is" or "it is".
extern const char* const LOOP_OF_LINKS;

// What stands at path when looking it up failed with ELOOP, in words that
// follow "it is" or the path: "a loop of links that never reaches a file" or
// "a chain of 60 links, more than the 40 that are followed". The links are
// counted as the system follows them, those of its folders included.
std::string tooManyLinksWords(const std::string& path);
