/*
 * Opens a path without waiting and yields a stream only when a regular file is behind it.
 * openInputQuietly records the kind or the errno and logs nothing; openInput adds the warning and
 * reduces the outcome to a stream and an error code. Once reading stops, readEndError turns a
 * stream failure into an errno value, which cutShortReason words and warnIfCutShort logs.
 */
#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_error.h"
#include "game.h"

InputKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return InputKind::RegularFile;
    if (S_ISDIR(mode)) return InputKind::Directory;
    if (S_ISFIFO(mode)) return InputKind::Fifo;
    if (S_ISCHR(mode)) return InputKind::CharacterDevice;
    if (S_ISBLK(mode)) return InputKind::BlockDevice;
    if (S_ISSOCK(mode)) return InputKind::Socket;
    return InputKind::OtherSpecial;
}

const char* kindWords(InputKind kind) {
    switch (kind) {
        case InputKind::Unopened: return "a file that cannot be opened";
        case InputKind::RegularFile: return "a regular file";
        case InputKind::Directory: return "a folder";
        case InputKind::Fifo: return "a FIFO";
        case InputKind::CharacterDevice: return "a character device";
        case InputKind::BlockDevice: return "a block device";
        case InputKind::Socket: return "a socket";
        case InputKind::OtherSpecial: break;
    }
    return "a special file";
}

// A folder is not refused: openInput then returns a null stream with no warning and an openError
// of 0, just as for a missing file.
bool isRefused(InputKind kind) {
    return kind != InputKind::Unopened && kind != InputKind::RegularFile && kind != InputKind::Directory;
}

InputOpening openInputQuietly(const std::string& path) {
    InputOpening opening;
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting, and
    // the reads of a regular file that blocks (such as a kernel's trace pipe).
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        opening.error = errno;
        // A socket (or a device without its driver) cannot be opened at all.
        struct stat status;
        // The stat only finds the kind to name in the warning; error stays ENXIO.
        if (opening.error == ENXIO && stat(path.c_str(), &status) == 0) opening.kind = kindOfMode(status.st_mode);
        return opening;
    }
    struct stat status;
    if (fstat(fd, &status) != 0) {
        opening.error = errno;
        close(fd);
        return opening;
    }
    opening.kind = kindOfMode(status.st_mode);
    if (opening.kind == InputKind::RegularFile) {
        opening.file.reset(fdopen(fd, "r"));
        // From here the stream owns the descriptor, so this path must not reach the close below.
        if (opening.file != nullptr) return opening;
        opening.error = errno;
        // Back to Unopened, so that openInput passes the errno on instead of reporting 0.
        opening.kind = InputKind::Unopened;
    }
    close(fd);
    return opening;
}

InputStream openInput(const std::string& path, int& openError) {
    InputOpening opening = openInputQuietly(path);
    if (isRefused(opening.kind))
        log("Could not read \"" + path + "\": it is " + kindWords(opening.kind) + ", not a regular file", 1);
    // ENOTDIR means a parent in the path is not a folder, as when "world" is a plain file and
    // "world/map" is asked for.
    const bool nothingThere = opening.error == ENOENT || opening.error == ENOTDIR;
    openError = opening.kind == InputKind::Unopened && !nothingThere ? opening.error : 0;
    return std::move(opening.file);
}

InputStream openInput(const std::string& path) {
    int ignored = 0;
    return openInput(path, ignored);
}

// Call it straight after the failed read, since a later library call may overwrite errno.
int readEndError(FILE* stream) {
    if (!ferror(stream)) return 0;
    return lastErrno();
}

std::string cutShortReason(int error) {
    if (error == 0) return "";
    // Reads give this error instead of waiting because the file was opened with O_NONBLOCK.
    if (error == EAGAIN || error == EWOULDBLOCK) return "it would wait for more input, like a FIFO";
    return strerror(error);
}

void warnIfCutShort(int error, const std::string& path) {
    std::string reason = cutShortReason(error);
    if (!reason.empty()) log("Could not read \"" + path + "\" to its end: " + reason, 1);
}
