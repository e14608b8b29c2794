#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

// A file being written into world/ that is not in place yet. Until then it
// has no name at all, or, where the file system cannot make unnamed files,
// a temporary one (".<name>.XXXXXX") that a locked descriptor guards.
struct PendingFile {
    FILE* stream = nullptr;  // open for writing while the file is pending
    std::string name;        // its name in world/ once it is in place
    std::string temporary;   // its temporary name, "" while it has none
};

// The folder world/, open for the length of a run. Its files are written
// aside and put in place together under a lock on the folder, so runs side
// by side leave files that belong together and a killed run leaves no
// partial file behind.
class WorldFolder {
public:
    WorldFolder() = default;
    ~WorldFolder();
    WorldFolder(const WorldFolder&) = delete;
    WorldFolder& operator=(const WorldFolder&) = delete;

    // False, with errno set, when world/ cannot be opened.
    bool open();
    // Starts a file that is to replace world/<name>. False, with errno set,
    // when it cannot be made or a directory stands at that name.
    // allowUnnamed false takes the temporary name at once (as on file
    // systems without unnamed files).
    bool begin(PendingFile& file, const char* name, bool allowUnnamed = true);
    // Writes out what the stream holds and makes it durable. False, with
    // errno set, on any failure.
    static bool finish(PendingFile& file);
    // Forgets a file that will not be put in place.
    void discard(PendingFile& file);
    // Under the folder's lock: puts the finished files in place in the order
    // given, flushes the folder and removes temporary names that dead runs
    // left. On failure errno is set, failed names the file that did not go
    // in place, and those not yet in place are discarded.
    bool commit(std::initializer_list<PendingFile*> files, const PendingFile*& failed);

private:
    bool lock();
    void unlock();
    bool giveTemporaryName(PendingFile& file);
    void removeStaleTemporaries();

    int folder = -1;
};
