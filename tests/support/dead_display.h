#pragma once

#include <string>

// A display that no X server answers on, for the life of the object. It holds
// the names of a free display number itself (the lock file, the local socket
// and the TCP port), bound but never listening: a connection is refused, and
// no server can take the number meanwhile.
class DeadDisplay {
public:
    DeadDisplay();
    ~DeadDisplay();
    DeadDisplay(const DeadDisplay&) = delete;
    DeadDisplay& operator=(const DeadDisplay&) = delete;

    // ":N", or "" when no number could be held.
    const std::string& name() const { return display; }

private:
    std::string display, lockPath;
    int local = -1, tcp = -1;
};
