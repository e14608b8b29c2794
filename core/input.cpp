#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "game.h"

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

}  // namespace

InputOpening openInputQuietly(const std::string& path) {
    InputOpening opening;
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        opening.error = errno;
        return opening;
    }
    struct stat status;
    if (fstat(fd, &status) != 0) {
        opening.error = errno;
    } else if (S_ISDIR(status.st_mode)) {
        opening.directory = true;
    } else if (!S_ISREG(status.st_mode)) {
        opening.kind = kindOf(status.st_mode);
    } else {
        // On a regular file O_NONBLOCK changes nothing; drop it all the same.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        opening.file = fdopen(fd, "r");
        if (opening.file != nullptr) return opening;
        opening.error = errno;
    }
    close(fd);
    return opening;
}

FILE* openInput(const std::string& path) {
    InputOpening opening = openInputQuietly(path);
    if (*opening.kind != '\0') log("Could not read \"" + path + "\": it is " + opening.kind + ", not a regular file", 1);
    return opening.file;
}
