#pragma once

#include <string>
#include <vector>

// The files that the programs refuse to read where one of theirs belongs,
// since reading them could block a run or never end, as a test makes them,
// with the words that the programs name each with.
struct OddFile {
    const char* made;  // "fifo", "socket", or the device that a link there names ("/dev/zero")
    const char* kind;  // "a FIFO", "a socket", "a character device"
};

// A FIFO, a socket and a link to an endless device.
const std::vector<OddFile>& oddFiles();

// Makes file at path, where nothing stands: "" when it is made, otherwise
// what went wrong.
std::string makeOddFile(const std::string& path, const OddFile& file);
