#include "output_path.h"

#include <sys/stat.h>

#include <cerrno>

#include "input.h"
#include "links.h"

OutputPlace placeOf(const std::string& output) {
    OutputPlace place;
    const std::string notAPicture = ", not a picture file";
    if (output.back() == '/') {
        // The system looks such a name up as a folder.
        struct stat status;
        if (stat(output.c_str(), &status) == 0)
            place.refusal = "is a folder" + notAPicture;
        else if (errno == ENOENT)
            place.refusal = "names a folder" + notAPicture;
        else
            place.error = errno;
        return place;
    }
    LinkChain chain = followLinks(output);
    const std::string through = chain.links > 0 ? "is a link to " : "is ";
    switch (chain.end) {
        case LinkChain::End::Loop: place.refusal = std::string("is ") + LOOP_OF_LINKS; return place;
        case LinkChain::End::TooLong: place.refusal = "is " + tooManyLinksWords(output); return place;
        case LinkChain::End::Failed:
            // A folder on the way that is a loop of links, or a chain too long.
            if (chain.error == ELOOP)
                place.refusal = "is " + tooManyLinksWords(output);
            else
                place.error = chain.error;
            return place;
        case LinkChain::End::Guarded:
            place.refusal = chain.target == output
                                ? "is " + guardedLinkWords(chain.folder)
                                : "goes through \"" + chain.target + "\", " + guardedLinkWords(chain.folder);
            return place;
        case LinkChain::End::Name: break;
    }
    struct stat status;
    if (lstat(chain.target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        place.refusal = through + kindWords(kindOfMode(status.st_mode)) + notAPicture;
        return place;
    }
    size_t slash = chain.target.rfind('/');
    place.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : chain.target.substr(0, slash);
    place.name = slash == std::string::npos ? chain.target : chain.target.substr(slash + 1);
    return place;
}
