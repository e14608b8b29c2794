#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

// Why a step with the world files failed: the system's reason and the file
// it concerns ("world/map", "world/seed", or "world" for the folder itself).
struct WorldError {
    int error = 0;  // errno; 0 when the step succeeded
    std::string path;

    explicit operator bool() const { return error != 0; }
};

class WorldFolder;

// A file being written into world/ that is not in place yet. Until then it
// has no name at all, or, where the file system cannot make unnamed files,
// a temporary one (".<name>.fernwickvale-tmp.XXXXXX") that a locked
// descriptor guards. What is not put in place is discarded when it goes away.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile() { discard(); }
    PendingFile(PendingFile&& other) noexcept { take(other); }
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Open for writing while the file is pending; null otherwise.
    FILE* stream() const { return file; }
    // Its name in world/ once it is in place.
    const std::string& name() const { return finalName; }
    // Its temporary name, "" while it has none.
    const std::string& temporaryName() const { return temporary; }
    // "world/<name>", for messages.
    std::string path() const { return "world/" + finalName; }
    // Closes the file and removes its temporary name: it will not be put in place.
    void discard();

private:
    friend class WorldFolder;
    void take(PendingFile& other);

    FILE* file = nullptr;
    int folder = -1;  // world/, which the WorldFolder owns and outlives it
    std::string finalName, temporary;
};

// The folder world/, open for the length of a run. Its files are written
// aside and put in place together under a lock on the folder, so runs side
// by side leave files that belong together and a failed or killed run
// leaves no partial file behind.
class WorldFolder {
public:
    WorldFolder() = default;
    ~WorldFolder();
    WorldFolder(const WorldFolder&) = delete;
    WorldFolder& operator=(const WorldFolder&) = delete;

    WorldError open();
    // Starts a file that is to replace world/<name>, with the permission bits
    // and (where the user may set it) the group of the file it replaces.
    // Fails when it cannot be made, when what stands at that name cannot be
    // looked at, or when it is a directory.
    // allowUnnamed false takes the temporary name at once (as on file
    // systems without unnamed files).
    WorldError begin(const char* name, PendingFile& file, bool allowUnnamed = true);
    // Writes out what the stream holds and makes it durable.
    static WorldError finish(PendingFile& file);
    // Under the folder's lock: puts the finished files in place in the order
    // given and flushes the folder; removes temporary names that dead runs
    // left. When one cannot be put in place, those put in place before it
    // are taken back, so the folder holds what it held before. A folder that
    // cannot be flushed leaves the new files in place, not yet durable: the
    // error then names "world".
    WorldError commit(std::initializer_list<PendingFile*> files);

private:
    bool lock();
    void unlock();
    WorldError makeNamed(const char* name, PendingFile& file, int& fd);
    bool giveTemporaryName(PendingFile& file);
    void removeStaleTemporaries();

    int folder = -1;
};
