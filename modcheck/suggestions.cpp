/*
 * Finds, for queued findings about listed mods, the file in mods/ each name may have meant, and
 * adds it to the finding as advice and a fix. want queues entries; tell reads the folder once,
 * testing each file against each entry, then empties the queue. Entries hold indexes, so findings
 * must keep their places in between.
 */
#include "suggestions.h"

#include <dirent.h>

#include "findings.h"
#include "mods.h"

void ModSuggestions::want(int finding, const ModListLine& line) {
    ClosestName closest(line.name);
    wanted.push_back(
        {finding, line.number, line.length == line.name.size(), std::string(line.name), "", std::move(closest)});
}

void ModSuggestions::tell(CheckResult& result) {
    if (wanted.empty()) return;
    if (DIR* dir = opendir("mods")) {
        while (dirent* entry = readdir(dir)) {
            const std::string_view file = entry->d_name;
            if (file[0] == '.') continue;
            for (Wanted& mod : wanted) {
                // A file saved with an extension: listing the extension too
                // would name every node after it, so the file should change.
                const std::string& name = mod.name;
                // For "stone", "stone.txt" fits, but "stone." and "stone.tar.gz" do not. The first
                // fit read is kept and later wins over any close name.
                if (mod.renamed.empty() && file.size() > name.size() + 1 && startsWith(file, name) &&
                    file[name.size()] == '.' && file.find('.', name.size() + 1) == std::string::npos)
                    mod.renamed = std::string(file);
                mod.closest.consider(file);
            }
        }
        closedir(dir);
    }
    for (Wanted& mod : wanted) {
        Finding& finding = result.findings[mod.finding];
        Fix fix;
        if (!mod.renamed.empty()) {
            fix.renameFrom = modPath(mod.renamed);
            fix.renameTo = modPath(mod.name);
            fix.description = "rename " + quoted(fix.renameFrom) + " to " + quoted(fix.renameTo);
            finding.message += ": " + fix.description;
        } else if (!mod.closest.best().empty()) {
            const std::string& best = mod.closest.best();
            // With NUL bytes dropped, the name's length no longer gives its end column, so the
            // whole line is replaced, line feed included.
            if (mod.exact)
                fix.edits.push_back(replacement(MOD_LIST_PATH, mod.line, 1, column(mod.name.size() + 1), best));
            else
                fix.edits.push_back({MOD_LIST_PATH, {mod.line, 1}, {mod.line + 1, 1}, best + "\n"});
            fix.description = "did you mean " + quoted(mod.closest.best()) + "?";
            finding.message += "; " + fix.description;
        } else {
            continue;
        }
        finding.fix = std::move(fix);
    }
    wanted.clear();
}
