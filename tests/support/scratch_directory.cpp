/*
 * Moves the process into a temporary directory of its own, with a function-local static object
 * both marking that this was done and deleting the tree at normal exit.
 */
#include "scratch_directory.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Removes the directory when the process exits normally.
struct ScratchDirectory {
    std::string path;
    ~ScratchDirectory() {
        if (!path.empty()) nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

}  // namespace

void enterScratchDirectory() {
    static ScratchDirectory scratch;
    if (!scratch.path.empty()) return;
    char pattern[] = "/tmp/fernwickvale-harness-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) {
        perror("scratch directory");
        abort();
    }
    // Set only after chdir succeeded, so a non-empty path means the directory was entered.
    scratch.path = pattern;
    for (const char* folder : {"game", "mods", "world"}) mkdir(folder, 0755);
}
