#pragma once

// Files written aside and put in place whole, alone or several together.
//
// The states of a file, and who removes what:
//   begun     open for writing beside its final name. It has no name at all
//             (an unnamed file of the folder), or, where the folder cannot
//             hold unnamed files, a temporary name ".NAME.fernwickvale-tmp.
//             XXXXXX" made under the folder's lock and locked (flock) by its
//             run for as long as the file is open.
//   finished  written out, flushed and synced to the disk, and its stream
//             closed (a file system may report a lost write only then); a
//             copy of its descriptor keeps the file, and its lock, open.
//   committed under the folder's lock: an unnamed file gets its temporary
//             name (through /proc/self/fd), each file it replaces a second
//             name of the same form (a hard link, or a durable copy where
//             the system lets only its owner link it), then the files are
//             renamed to their final names in order and the folder is
//             synced. The replaced files' second names are removed once
//             all are in place; when a rename fails, those before it are
//             taken back through them.
//   discarded a file not committed: its PendingFile closes it and removes its
//             temporary name when it goes.
// A killed run leaves at most temporary names and second names, unlocked once
// it is dead; each commit in the folder removes such names of the files it
// commits. The one name that a live run leaves on purpose is the second name
// of a replaced file that could not be taken back: it is the only copy left,
// and the error says where it is.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "file_error.h"
#include "platform.h"

class SafeFolder;

// A file being written that is not in place yet. What is not put in place
// is discarded when it goes away.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile() { discard(); }
    PendingFile(PendingFile&& other) noexcept { take(other); }
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Open for writing until the file is finished; null otherwise.
    FILE* stream() const { return file; }
    // Its temporary name, "" while it has none.
    const std::string& temporaryName() const { return temporary; }
    // The final name as messages give it ("world/map").
    const std::string& path() const { return shown; }
    // Closes the file and removes its temporary name: it will not be put in place.
    void discard();

private:
    friend class SafeFolder;
    void take(PendingFile& other);

    FILE* file = nullptr;
    int held = -1;    // the file once its stream is closed
    int folder = -1;  // which the SafeFolder owns and outlives it
    std::string finalName, temporary, shown;
};

// What the folder's file system can do. Without unnamed files (or without
// /proc to name them through) each file has its temporary name from the
// start; without hard links the replaced files get no second names, so a
// failed rename cannot take back the renames before it. The web's in-memory
// file system has neither (platform.h); there a file is written under its
// temporary name and put in place by a rename alone.
struct FolderAbilities {
    bool unnamedFiles = FILES_CAN_LINK;
    bool hardLinks = FILES_CAN_LINK;
};

// A replaced file that a failed commit could not put back: it is kept under
// its second name.
struct KeptFile {
    std::string path;    // the final name, as messages give it
    std::string keptAs;  // where the replaced file is, as messages give it
    int error = 0;       // why it could not be put back
};

// How a commit failed.
struct CommitError {
    FileError failure;           // the step that failed, and the file it concerns
    bool inPlace = false;        // every file is in place; only the folder's sync failed
    std::vector<KeptFile> kept;  // replaced files not put back
    explicit operator bool() const { return bool(failure); }
};

// A folder open for the length of a run, in which files are written aside
// and put in place under its lock, so that runs side by side leave files that
// belong together and a failed or killed run leaves no partial file behind.
class SafeFolder {
public:
    SafeFolder() = default;
    ~SafeFolder();
    SafeFolder(const SafeFolder&) = delete;
    SafeFolder& operator=(const SafeFolder&) = delete;

    // Opens the folder at path; messages give its files as "shownAs/NAME"
    // ("" gives them as NAME). A folder that cannot be read can still be
    // written when lockOptional: then its runs are not ordered among
    // themselves, no dead run's names are removed and it is not synced.
    FileError open(const std::string& path, const std::string& shownAs, bool lockOptional = false,
                   FolderAbilities abilities = {});
    // The same for the folder at path from the folder open as base (such as
    // a descriptor opened with O_PATH: "." is that folder itself).
    FileError openAt(int base, const std::string& path, const std::string& shownAs, bool lockOptional = false,
                     FolderAbilities abilities = {});
    // Starts a file that is to replace NAME, with the permission bits and
    // (where the user may set them) the owner and the group of the regular
    // file it replaces.
    // Fails when it cannot be made, when what stands at that name cannot be
    // looked at, or when it is a folder.
    FileError begin(const std::string& name, PendingFile& file);
    // Writes out what the stream holds, makes it durable and closes the stream.
    static FileError finish(PendingFile& file);
    // Puts the finished files in place in the order given, then syncs the
    // folder. When one cannot be put in place, those before it are taken
    // back, so the folder holds what it held before (where files cannot
    // link, as on the web, a replaced file has no second name to come back
    // from, and the new one's name is removed). Every file is discarded or in
    // place afterwards.
    CommitError commit(std::initializer_list<PendingFile*> files);

private:
    bool lock();
    void unlock();
    FileError makeNamed(PendingFile& file, int& fd);
    FileError giveTemporaryName(PendingFile& file);
    void removeDeadRunsNames(std::initializer_list<PendingFile*> files);
    std::string shownPath(const std::string& name) const;

    int folder = -1;
    bool lockable = true;
    FolderAbilities abilities;
    std::string shownAs;
};

// The folder's lock taken for reading, so that files that a SafeFolder puts
// in place together are read as they were put there. Nothing is held where
// the folder cannot be opened.
class FolderReadLock {
public:
    explicit FolderReadLock(const std::string& path);
    ~FolderReadLock();
    FolderReadLock(const FolderReadLock&) = delete;
    FolderReadLock& operator=(const FolderReadLock&) = delete;

private:
    int folder = -1;
};
