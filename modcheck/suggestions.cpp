/*
 * Collects findings about mods and, in one pass over mods/, looks for the file each name was meant
 * for. want() only queues a name with its matcher; tell() offers every non-hidden entry to all of
 * them, appends the advice and empties the queue. The indexes must still fit result.findings when
 * tell() runs.
 */
#include "suggestions.h"

#include <dirent.h>

#include "mods.h"

void ModSuggestions::want(int finding, std::string name) {
    // Built before the push, because std::move leaves name unspecified.
    ClosestName closest(name);
    wanted.push_back({finding, std::move(name), "", std::move(closest)});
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
                // For "lamp", "lamp.txt" matches but "lamp." and "lamp.tar.gz" do not; the first
                // match read is kept.
                if (mod.renamed.empty() && file.size() > name.size() + 1 && startsWith(file, name) &&
                    file[name.size()] == '.' && file.find('.', name.size() + 1) == std::string::npos)
                    mod.renamed = std::string(file);
                mod.closest.consider(file);
            }
        }
        closedir(dir);
    }
    for (Wanted& mod : wanted) {
        std::string& message = result.findings[mod.finding].message;
        // A rename outranks a similar spelling.
        if (!mod.renamed.empty())
            message += ": rename " + quoted(modPath(mod.renamed)) + " to " + quoted(modPath(mod.name));
        else if (!mod.closest.best().empty())
            message += "; did you mean " + quoted(mod.closest.best()) + "?";
    }
    wanted.clear();
}
