#pragma once

#include <cerrno>
#include <cstring>
#include <string>

// Why a step with a file failed: the system's reason, taken where the call
// returned, and the file it concerns as messages name it.
struct FileError {
    int error = 0;  // errno; 0 when the step succeeded
    std::string path;

    explicit operator bool() const { return error != 0; }
    std::string reason() const { return strerror(error); }
};

// The errno of the call that has just failed. Some calls (a short write, a
// failed stream) may leave errno unset; they are reported as an I/O error.
inline int lastErrno() { return errno != 0 ? errno : EIO; }
inline FileError lastError(const std::string& path) { return {lastErrno(), path}; }
