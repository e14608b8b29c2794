#pragma once

#include <map>
#include <string>

#include "check.h"
#include "findings.h"
#include "input.h"
#include "mod_file_check.h"
#include "modlist.h"
#include "placed_nodes.h"
#include "registry.h"
#include "suggestions.h"

// Reads game/mods as the programs read it: each line names a mod, whose file
// the mod file checker then reads; what a line will not do as it seems to
// say is a finding at its line and column. Then tells what joins the files.
class ModListChecker {
public:
    ModListChecker(CheckResult& into, OpenText texts)
        : result(into), openText(std::move(texts)), registry(into), placed(into), files(into, registry, placed) {}

    void run();

private:
    void checkLine(FileFindings& report, const ModListLine& line);
    // A finding when the name holds what may stick to it by mistake, or the
    // file does not open; -1 when there is none or it is not shown.
    int checkName(FileFindings& report, const ModListLine& line, const InputOpening& opening);
    void withdrawLineRemovals();
    void loadMod(FileFindings& report, const ModListLine& line, int finding, FILE* file);
    // The file at path as the programs open it, or the open text that stands in for it.
    InputOpening open(const std::string& path) const;

    CheckResult& result;
    const OpenText openText;
    Registry registry;
    PlacedNodes placed;
    ModFileChecker files;
    ModSuggestions suggestions;
    std::map<std::string, int> loadedAt;  // mods read (up to a bound) -> the line listing them first
};
