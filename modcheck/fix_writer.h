#pragma once

#include <map>
#include <string>
#include <vector>

#include "fix_plan.h"

// What the files of the game folder were when a check began: a file that
// changed after that is not written over with fixes worked out from an
// older reading.
class FolderSnapshot {
public:
    // Looks at game/mods and every entry of mods/ in the working directory.
    void take();
    // Whether path is the file it was, as it was.
    bool unchanged(const std::string& path) const;

private:
    struct Identity {
        unsigned long long device = 0, inode = 0;
        long long size = 0, modified = 0, changed = 0;  // times in nanoseconds
        bool operator==(const Identity& other) const;
    };
    static bool identify(const std::string& path, Identity& identity);

    std::map<std::string, Identity> files;
};

// What came of putting a plan in place.
struct WrittenFixes {
    std::vector<std::string> written;  // files replaced with their fixed text, and renamed ones' new names
    struct LeftAlone {
        std::string path;
        std::string why;  // "changed while it was checked", "is a link"
    };
    std::vector<LeftAlone> leftAlone;
    std::vector<std::string> failures;  // "PATH: reason" for each that could not be written
};

// Puts the plan's changed files in place in the working directory, each
// written aside and put in place whole through core/safe_file (its mode and
// group kept, crash-safe), then makes its renames (never over a file that
// exists). A file that changed since the snapshot, or no longer holds what
// the plan read, is left alone, as is a rename of it; so is a link, whose
// file (which may be anyone's, anywhere) is for its author to mend.
WrittenFixes writeFixes(const FixPlan& plan, const FolderSnapshot& snapshot);
