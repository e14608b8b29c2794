#pragma once

#include <cstdio>
#include <string>

// A picture written aside and put in place: until commit the new file has
// no name at all (or, where the file system cannot make unnamed files, a
// temporary ".NAME.XXXXXX" beside the target), so a killed or failed run
// leaves whatever stood at the path as it was. Whatever stands at the path,
// a link included, is replaced, never written through.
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

    std::string path;
    std::string folder;
    std::string temporary;  // "" while the file has no name
    FILE* file = nullptr;
};
