#pragma once

#include <cstdio>
#include <string>

// A picture written aside and put in place: until commit the new file has
// no name at all (or, where the file system cannot make unnamed files, a
// temporary ".NAME.fernwickvale-tmp.XXXXXX" beside the target), so a killed
// or failed run leaves whatever stood at the path as it was. Whatever stands
// at the path, a link included, is replaced, never written through.
//
// A named temporary is locked (flock) by its run for as long as it has the
// name, and names are made only with the folder locked; a run that put its
// picture in place removes the unlocked temporaries of the same path, which
// only a killed run leaves.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False, with errno set, when the file cannot be made beside path.
    bool begin(const std::string& path);
    FILE* stream() const { return file; }
    // Puts the written file at the path. False, with errno set, on failure;
    // then nothing is left behind.
    bool commit();

private:
    void discard();
    bool name();
    void lockFolder() const;
    void unlockFolder() const;
    void removeStaleTemporaries() const;

    std::string path;
    std::string folder;
    std::string prefix;     // of the temporary names: folder/.NAME.fernwickvale-tmp.
    std::string temporary;  // "" while the file has no name
    FILE* file = nullptr;
    int held = -1;          // keeps the file's lock once the stream is closed
    int folderFd = -1;      // for the folder's lock; -1 where it cannot be opened
};
