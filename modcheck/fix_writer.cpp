/*
 * Puts fixed text and new names in place on disk, after checking that each file still is what the
 * fixes were worked out from. FolderSnapshot::take has to run before the check reads the folder,
 * because writeFixes compares each file with that record. Contents go first and renames second,
 * since the edits name files by their old paths. A file that is refused or fails is noted in the
 * outcome, and the work goes on with the next one.
 */
#include "fix_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "modlist.h"
#include "safe_file.h"

namespace {

FileError replaceFile(const std::string& path, const std::string& text) {
    const size_t slash = path.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "." : path.substr(0, slash);
    SafeFolder folder;
    if (FileError error = folder.open(folderPath, folderPath)) return error;
    PendingFile file;
    // With no slash, npos + 1 wraps to 0, so the whole path is the file name and the folder is
    // ".". The path mods/a gives mods and a.
    if (FileError error = folder.begin(path.substr(slash + 1), file)) return error;
    if (!text.empty() && fwrite(text.data(), 1, text.size(), file.stream()) != text.size())
        return lastError(file.path());
    if (FileError error = SafeFolder::finish(file)) return error;
    return folder.commit({&file}).failure;
}

// A rename that never replaces what stands at the new name.
int renameAlone(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // These two errors can mean that the flag or the call is not supported here, so the way below
    // is tried. Others, such as EEXIST, are final.
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // Where the file system cannot refuse it (the web's), a look first.
    struct stat status;
    // lstat does not follow links, so a link whose target is gone also counts as a name in use.
    if (lstat(to.c_str(), &status) == 0) return EEXIST;
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : lastErrno();
}

}  // namespace

bool FolderSnapshot::Identity::operator==(const Identity& other) const {
    return device == other.device && inode == other.inode && size == other.size && modified == other.modified &&
           changed == other.changed;
}

bool FolderSnapshot::identify(const std::string& path, Identity& identity) {
    struct stat status;
    // stat follows links, so a link is identified by the file it leads to. Directories, FIFOs and
    // devices are not recorded.
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modified = status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
    // The change time moves even when a program sets the modification time back after writing.
    identity.changed = status.st_ctim.tv_sec * 1000000000LL + status.st_ctim.tv_nsec;
    return true;
}

void FolderSnapshot::take() {
    files.clear();
    Identity identity;
    if (identify(MOD_LIST_PATH, identity)) files[MOD_LIST_PATH] = identity;
    DIR* mods = opendir("mods");
    if (mods == nullptr) return;
    while (dirent* entry = readdir(mods)) {
        const std::string path = std::string("mods/") + entry->d_name;
        if (entry->d_name[0] != '.' && identify(path, identity)) files[path] = identity;
    }
    closedir(mods);
}

bool FolderSnapshot::unchanged(const std::string& path) const {
    auto before = files.find(path);
    Identity now;
    return before != files.end() && identify(path, now) && now == before->second;
}

WrittenFixes writeFixes(const FixPlan& plan, const FolderSnapshot& snapshot) {
    WrittenFixes outcome;
    for (const FixedFile& file : plan.files) {
        if (file.after == file.before) continue;
        std::string now;
        struct stat status;
        if (lstat(file.path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
            outcome.leftAlone.push_back({file.path, "is a link"});
            continue;
        }
        // The bytes are compared too, because a plan made on an editor's unsaved text holds a
        // before that the disk may not have.
        if (!snapshot.unchanged(file.path) || !readWholeFile(file.path, now) || now != file.before) {
            outcome.leftAlone.push_back({file.path, "changed while it was checked"});
            continue;
        }
        if (FileError error = replaceFile(file.path, file.after))
            outcome.failures.push_back(file.path + ": " + error.reason());
        else
            outcome.written.push_back(file.path);
    }
    for (const FixPlan::Rename& rename : plan.renames) {
        // A file that the plan has just written has changed, as it should.
        bool edited = false, left = false;
        for (const std::string& path : outcome.written) edited = edited || path == rename.from;
        for (const WrittenFixes::LeftAlone& alone : outcome.leftAlone) left = left || alone.path == rename.from;
        // A file just replaced no longer matches the snapshot, so one in written skips that test.
        // A file that is only renamed must still pass it.
        left = left || (!edited && !snapshot.unchanged(rename.from));
        if (left) {
            outcome.leftAlone.push_back({rename.from, "changed while it was checked"});
        } else if (int error = renameAlone(rename.from, rename.to)) {
            outcome.failures.push_back(rename.from + ": " + strerror(error));
        } else {
            outcome.written.push_back(rename.to);
        }
    }
    return outcome;
}
