/*
 * Searches display numbers 0 to 999 for one whose names can all be taken, and keeps them until the
 * object ends. For each number the constructor takes the local socket, then the lock file, then
 * the TCP port, and gives back what it took when a later step fails. The display name and lock
 * path are set only after all three succeed, so an empty name means that nothing is held.
 */
#include "dead_display.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// The abstract socket that X clients try first; a server that cannot bind it
// passes the number over.
int bindLocal(int number) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    int length = snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "/tmp/.X11-unix/X%d", number);
    // The length leaves out the unused rest of sun_path, since every byte within it counts in an
    // abstract name. Number 7 gives 2 + 1 + 17 = 20.
    socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The port that X clients try last.
int bindTcp(int number) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(6000 + number));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The lock file, as servers write it, turns away servers that look only at
// the lock files.
bool makeLock(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd < 0) return false;
    char pid[16];
    int length = snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
    bool written = write(fd, pid, length) == length;
    close(fd);
    if (!written) unlink(path.c_str());
    return written;
}

}  // namespace

DeadDisplay::DeadDisplay() {
    for (int number = 0; number < 1000; ++number) {
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        // A server may own the socket file without the abstract name, which bindLocal alone would
        // not notice.
        if (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) continue;
        local = bindLocal(number);
        if (local >= 0 && makeLock(lock)) {
            tcp = bindTcp(number);
            if (tcp >= 0) {
                lockPath = lock;
                display = ":" + std::to_string(number);
                break;
            }
            unlink(lock.c_str());
        }
        if (local >= 0) close(local);
        local = -1;
    }
}

DeadDisplay::~DeadDisplay() {
    // The path is empty unless this object made the lock, so no other server's file is removed.
    if (!lockPath.empty()) unlink(lockPath.c_str());
    if (tcp >= 0) close(tcp);
    if (local >= 0) close(local);
}
