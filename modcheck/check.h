#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fix.h"
#include "rules.h"

// A place in a file of the game folder.
struct Location {
    std::string path;  // relative to the game folder, as it is: "game/mods" or "mods/<name>"
    int line = 1;      // counted from 1
    int column = 1;    // in bytes, counted from 1
};

// A consequence of a finding, or a place that explains it.
struct Note {
    Location location;
    std::string message;
};

// One thing the programs will do with a game folder that its author may not
// expect, at the place in a file that causes it.
struct Finding {
    Rule rule;
    Severity severity;
    Location location;
    std::string message;
    std::vector<Note> notes;
    std::optional<Fix> fix;  // only for a rule whose fix is not none
};

// One node of the registry the programs will build, in id order.
struct TableEntry {
    std::string name;  // the full name
    int colour[3] = {0, 0, 0};
    std::string path;  // where it is defined; "" for the built-in "unknown"
    int line = 0;
};

// Findings past those shown, counted for one file.
struct HiddenFindings {
    std::string path;
    int count = 0;
};

// What a check is asked to tell: the findings it leaves out are neither shown
// nor counted, and change neither the counts nor the exit status.
struct CheckOptions {
    Severity least = Severity::note;  // findings below it are left out
    bool excluded[RULE_COUNT] = {};   // rules left out, by their place in RULES
};

struct CheckResult {
    CheckOptions options;                // as the check was asked
    std::vector<Finding> findings;       // those shown, in the order found
    std::vector<HiddenFindings> hidden;  // per file, past those shown
    int hiddenElsewhere = 0;             // past those, in files not named
    int counts[3] = {0, 0, 0};           // every finding by severity, shown or not
    std::vector<TableEntry> table;       // the registry, "unknown" at id 0
    int listedMods = 0;                  // newline-ended lines of game/mods
    int loadedMods = 0;                  // listed mods whose file was read

    int count(Severity severity) const { return counts[static_cast<int>(severity)]; }
};

// A file shows at most this many findings; the rest are counted.
const int SHOWN_PER_FILE = 50;
// The whole check shows at most this many; the rest are counted.
const int SHOWN_IN_ALL = 500;

// The text that stands in for a file of the game folder (by its path as in
// Location), such as an editor's unsaved buffer, or nullptr to read the
// file from disk.
using OpenText = std::function<const std::string*(const std::string& path)>;

// Reads game/mods and every listed mod of the game folder in the working
// directory with the programs' own reading rules, and tells what they will
// make of it. Writes nothing and logs nothing; never waits on a FIFO or a
// device. Its memory does not grow with the length of the files. A file for
// which openText has text is read from that text instead.
CheckResult checkGameFolder(const CheckOptions& options = {}, const OpenText& openText = nullptr);
