#pragma once

#include <cstdio>
#include <string>

// How an attempt to open a file of outside input for reading ended.
struct InputOpening {
    FILE* file = nullptr;     // open for reading when the file is a regular file
    bool directory = false;   // a directory, which reads as empty
    const char* kind = "";    // "a FIFO", "a character device", ... when it is neither
    int error = 0;            // errno when it could not be opened at all
};

// Opens path for reading without waiting on it: a FIFO, a device or a socket
// is never read, since it could block the program or never end. Logs nothing.
InputOpening openInputQuietly(const std::string& path);

// The same for the programs: yields the stream of a regular file, or null for
// a file that cannot be read. A missing file and a directory are silent;
// anything else that is not a regular file is refused with one WARNING line.
FILE* openInput(const std::string& path);
