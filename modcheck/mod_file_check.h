#pragma once

#include <cstdio>
#include <string>

#include "check.h"
#include "findings.h"
#include "mods.h"
#include "placed_nodes.h"
#include "registry.h"

// What one mod file's reading has set so far.
struct ModFileState {
    std::string mod, path;          // the mod's name, and its file's path as it is
    bool again = false;             // read before: its findings were told then
    int nameLine = 0;               // where the current name was set
    int colourLine[3] = {0, 0, 0};  // where each colour value was set
    int lines = 0;                  // newline-ended lines read
    int registered = 0;             // nodes registered
    bool laterMark = false;         // a line after the first begins with a byte order mark
    int namingComment = -1;         // the finding of a comment line that set the current name
};

// Reads a mod file's lines as the programs read them: each line's node goes
// into the registry, and what the line will not do as it seems to say is a
// finding at its line and column.
class ModFileChecker {
public:
    ModFileChecker(CheckResult& into, Registry& nodes, PlacedNodes& generatorNodes)
        : result(into), registry(nodes), placed(generatorNodes) {}

    // Reads the open file of a listed mod to its end.
    void check(ModFileState& state, FILE* file);

private:
    void checkLine(FileFindings& report, ModFileState& state, const ModFileLine& line);
    // unended: text follows the last line feed.
    void withdrawUnsureRemovals(const ModFileState& state, size_t firstFinding, bool unended);
    // The finding that one cause on the line explains, if any; true when told.
    bool checkMistakenLine(FileFindings& report, ModFileState& state, const ModFileLine& line, size_t tabAt,
                           const std::string& node);
    void checkNameAndColourWords(FileFindings& report, const ModFileState& state, const ModFileLine& line,
                                 const std::string& node);
    void checkByteOrderMark(FileFindings& report, const ModFileLine& line, const std::string& node);
    // markSize: the bytes of a byte order mark before the name, told apart.
    void checkNameBytes(FileFindings& report, const ModFileLine& line, size_t markSize);
    void checkColour(FileFindings& report, const ModFileState& state, const ModFileLine& line);
    std::string colourReading(const ModFileState& state, const ModFileLine& line) const;

    CheckResult& result;
    Registry& registry;
    PlacedNodes& placed;
};
