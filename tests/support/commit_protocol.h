#pragma once

#include <set>
#include <string>
#include <vector>

#include "system_calls.h"

// What a clean traced run did when it put files in place in one folder by
// the crash-safe protocol (core/safe_file.h), and where it broke it: each
// file flushed to the disk after its last write, and its stream closed, before
// it gets its final name; the names changed only while the folder is
// locked; the folder flushed after the last of them, before it is unlocked.
struct CommitSteps {
    std::set<std::string> placed;     // the final names that a rename gave
    std::vector<std::string> faults;  // each broken rule, with the call that broke it
};

// Walks the calls from `from` on; the folder is the one whose path (as
// strace shows a descriptor's) ends in folderEnd ("/world"), and the final
// names are those of finalNames.
CommitSteps commitSteps(const std::vector<SystemCall>& calls, size_t from, const std::string& folderEnd,
                        const std::set<std::string>& finalNames);
