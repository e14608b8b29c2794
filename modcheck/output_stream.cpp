#include "output_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

OutputStream::OutputStream() {
    cookie_io_functions_t calls = {nullptr, writeOut, nullptr, nullptr};
    file = fopencookie(this, "w", calls);
    if (file == nullptr) {
        error = errno;
        return;
    }
    struct stat status;
    const bool terminal = isatty(STDOUT_FILENO) != 0;
    buffer.resize(fstat(STDOUT_FILENO, &status) == 0 && status.st_blksize > 0 ? static_cast<size_t>(status.st_blksize)
                                                                              : BUFSIZ);
    // A stream left with its own buffer writes the same bytes, only in other
    // pieces.
    (void)setvbuf(file, buffer.data(), terminal ? _IOLBF : _IOFBF, buffer.size());
}

OutputStream::~OutputStream() {
    // finish() has flushed the stream and told its failure.
    if (file != nullptr) (void)fclose(file);
}

// The stream hands over its buffer; a write that fails is counted as none
// written (the stream then marks its error) and its errno kept.
ssize_t OutputStream::writeOut(void* self, const char* data, size_t size) {
    OutputStream& output = *static_cast<OutputStream*>(self);
    size_t done = 0;
    while (done < size) {
        const ssize_t written = write(STDOUT_FILENO, data + done, size - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        // The first error stays; a write of nothing sets no errno, so it counts as EIO.
        if (output.error == 0) output.error = written < 0 ? errno : EIO;
        break;
    }
    return static_cast<ssize_t>(done);
}

int OutputStream::finish() {
    if (file != nullptr && fflush(file) == 0 && !ferror(file)) return 0;
    return error != 0 ? error : EIO;
}
