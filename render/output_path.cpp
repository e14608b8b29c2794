/*
 * Settles which folder and name a picture is written to, or why it cannot be. A path ending in a
 * slash is judged by stat alone; any other goes through lookUpGuarded, and the name that ends the
 * lookup is then checked for its kind. The caller gets a folder and name, a refusal in words, or
 * an errno, one of the three.
 */
#include "output_path.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "input.h"

OutputPlace placeOf(const std::string& output) {
    OutputPlace place;
    const std::string notAPicture = ", not a picture file";
    if (output.back() == '/') {
        // The system looks such a name up as a folder.
        struct stat status;
        // With the slash at its end the path can be looked up only as a folder, so success needs
        // no check of the mode.
        if (stat(output.c_str(), &status) == 0)
            place.refusal = std::string("is ") + kindWords(InputKind::Directory) + notAPicture;
        else if (errno == ENOENT)
            place.refusal = "names a folder" + notAPicture;
        else
            place.error = errno;
        return place;
    }
    GuardedPlace found = lookUpGuarded(output);
    switch (found.end) {
        case GuardedPlace::End::TooMany: place.refusal = "is " + tooManyLinksWords(output); return place;
        case GuardedPlace::End::Guarded:
            place.refusal = found.linkIsThePath
                                ? "is " + guardedLinkWords(found.linkFolder)
                                : "goes through \"" + found.link + "\", " + guardedLinkWords(found.linkFolder);
            return place;
        case GuardedPlace::End::Failed:
            // A folder on the way that is a loop of links, or a chain too long.
            if (found.error == ELOOP)
                place.refusal = "is " + tooManyLinksWords(output);
            else
                place.error = found.error;
            return place;
        case GuardedPlace::End::Name: break;
    }
    struct stat status;
    // A name that does not exist yet fails here and so passes as a place for a new file.
    if (fstatat(found.folder.get(), found.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(status.st_mode)) {
        place.refusal = (found.lastLinks > 0 ? "is a link to " : "is ") +
                        std::string(kindWords(kindOfMode(status.st_mode))) + notAPicture;
        return place;
    }
    place.folder = std::move(found.folder);
    place.name = found.name;
    return place;
}
