#pragma once

#include <string>
#include <vector>

// One thing the programs will do with a game folder that its author may not
// expect, at the place in a file that causes it.
struct Finding {
    std::string path;  // relative to the game folder: "game/mods" or "mods/<name>"
    int line = 1;      // counted from 1
    std::string message;
};

// One node of the registry the programs will build, in id order.
struct TableEntry {
    std::string name;  // the full name
    int colour[3] = {0, 0, 0};
    std::string path;  // where it is defined; "" for the built-in "unknown"
    int line = 0;
};

struct CheckResult {
    std::vector<Finding> findings;
    std::vector<TableEntry> table;  // the registry, "unknown" at id 0
    int listedMods = 0;             // newline-ended lines of game/mods
    int loadedMods = 0;             // listed mods whose file was read
};

// Reads game/mods and every listed mod of the game folder in the working
// directory with the programs' own reading rules, and tells what they will
// make of it. Writes nothing and logs nothing; never waits on a FIFO or a
// device.
CheckResult checkGameFolder();
