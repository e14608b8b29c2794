/*
 * Answers completion in the mod list from two sources: the mods directory, opened relative to the
 * working directory, and the open documents under mods/. The names meet in a sorted set, and each
 * becomes an item whose edit replaces the whole line asked on.
 */
#include "lsp_completion.h"

#include <dirent.h>

#include <set>

#include "modlist.h"

namespace {

// The most names offered at once; past it the list says it is incomplete.
const size_t OFFERED = 1000;

// A file name the programs would load when it is listed.
bool listable(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.size() <= MOD_NAME_LIMIT && name.find('\n') == std::string::npos;
}

}  // namespace

Json modNameCompletions(const Workspace& workspace, const std::string& path, ProtocolPosition position) {
    if (path != MOD_LIST_PATH) return nullptr;
    std::set<std::string> names;
    bool incomplete = false;
    const auto offer = [&](const std::string& name) {
        if (!listable(name)) return;
        // The set drops a name found both on disk and among the open files. Once 1000 are held, a
        // further name marks the list incomplete unless it is one of those.
        if (names.size() < OFFERED)
            names.insert(name);
        else
            incomplete = incomplete || names.count(name) == 0;
    };
    // If the directory can't be opened, the open files are still offered.
    if (DIR* dir = opendir("mods")) {
        while (const dirent* entry = readdir(dir)) offer(entry->d_name);
        closedir(dir);
    }
    for (const std::string& open : workspace.openPaths())
        if (open.compare(0, 5, "mods/") == 0) offer(open.substr(5));
    const std::string text = workspace.text(path);
    const std::string_view line = TextLines(text).line(position.line);
    const ProtocolRange whole = byteRange(line, position.line + 1, 0, line.size());
    Json items = Json::array();
    for (const std::string& name : names)
        items.push_back({{"label", name},
                         {"kind", 17},  // a file
                         {"detail", "mods/" + name},
                         {"textEdit", {{"range", rangeJson(whole)}, {"newText", name}}}});
    return {{"isIncomplete", incomplete}, {"items", items}};
}
