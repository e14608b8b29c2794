#include "output_file.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A name that no other file beside the target is likely to have; callers
// retry on a clash.
std::string candidateName(const std::string& folder, const std::string& path) {
    static unsigned long counter = 0;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long mixed = static_cast<unsigned long>(now.tv_nsec) * 2654435761ul ^
                          static_cast<unsigned long>(getpid()) * 40503ul ^ ++counter * 2246822519ul;
    const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string result = folder + "/." + base + ".";
    for (int i = 0; i < 6; ++i, mixed /= 62) result += letters[mixed % 62];
    return result;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::begin(const std::string& target) {
    path = target;
    folder = folderOf(target);
    int fd = -1;
    if (access("/proc/self/fd", F_OK) == 0) fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT)) {
        // No unnamed files here (or no /proc to name them through): a named
        // one, made fresh so that no other file is written through.
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary = candidateName(folder, path);
            fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0 || errno != EEXIST) break;
        }
        if (fd < 0) temporary.clear();
    }
    if (fd < 0) return false;
    file = fdopen(fd, "w");
    if (file == nullptr) {
        int error = errno;
        close(fd);
        discard();
        errno = error;
        return false;
    }
    return true;
}

bool OutputFile::name() {
    if (!temporary.empty()) return true;
    std::string link = "/proc/self/fd/" + std::to_string(fileno(file));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = candidateName(folder, path);
        if (linkat(AT_FDCWD, link.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool OutputFile::commit() {
    errno = 0;
    bool written = fflush(file) == 0 && name();
    int error = errno;
    // A full disk can show only when the file is closed, on some file systems.
    if (fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    file = nullptr;
    bool done = written && rename(temporary.c_str(), path.c_str()) == 0;
    if (written && !done) error = errno;
    if (done) temporary.clear();
    discard();
    errno = error != 0 ? error : EIO;
    return done;
}

void OutputFile::discard() {
    if (file != nullptr) fclose(file);
    file = nullptr;
    if (!temporary.empty()) unlink(temporary.c_str());
    temporary.clear();
}
