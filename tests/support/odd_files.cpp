/*
 * Makes a special file at a given path: the made field selects a FIFO or a bound socket, and any
 * other value becomes the target of a symbolic link. A failure comes back as text that starts with
 * the path.
 */
#include "odd_files.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

const std::vector<OddFile>& oddFiles() {
    static const std::vector<OddFile> files = {
        {"fifo", "a FIFO"},
        {"socket", "a socket"},
        {"/dev/zero", "a character device"},
    };
    return files;
}

namespace {

std::string failed(const std::string& path) { return path + ": " + strerror(errno); }

// A socket bound at path, which stays after its descriptor is closed.
std::string bindSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name must fit with its ending null: where sun_path has 108 bytes, as on Linux, 107
    // characters are the most that pass.
    if (path.size() >= sizeof address.sun_path) return path + ": too long for a socket's name";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return failed(path);
    std::string result;
    // The message is built before close, which may change errno.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) result = failed(path);
    close(fd);
    return result;
}

}  // namespace

std::string makeOddFile(const std::string& path, const OddFile& file) {
    const std::string made = file.made;
    if (made == "fifo") return mkfifo(path.c_str(), 0644) == 0 ? "" : failed(path);
    if (made == "socket") return bindSocket(path);
    return symlink(file.made, path.c_str()) == 0 ? "" : failed(path);
}
