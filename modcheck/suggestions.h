#pragma once

#include <string>
#include <vector>

#include "check.h"
#include "modlist.h"
#include "text.h"

// Advice for the shown findings of listed mods whose files plainly do not
// exist: the file each may have been meant for. mods/ is read once, when
// every such finding is known, and only the best candidate of each is kept,
// so that memory does not grow with the folder.
class ModSuggestions {
public:
    // The finding (an index into the findings) of a mod of that name,
    // listed at that line of game/mods.
    void want(int finding, const ModListLine& line);
    // Reads mods/ and ends each finding's message with its advice, if any.
    void tell(CheckResult& result);

private:
    struct Wanted {
        int finding;
        int line;
        bool exact;  // the line holds the name alone, no NUL byte dropped
        std::string name;
        std::string renamed;  // a file saved as the name with an extension
        ClosestName closest;
    };
    std::vector<Wanted> wanted;
};
