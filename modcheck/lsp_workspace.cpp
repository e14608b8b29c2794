/*
 * Maps the editor's URIs to paths inside the game folder and keeps the open texts under those
 * paths, with their total size in heldBytes. enter must come first: it sets the working directory,
 * from which text opens files, and the two spellings of the folder that pathOf and uriOf use.
 */
#include "lsp_workspace.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "input.h"
#include "lsp_framing.h"
#include "lsp_uri.h"
#include "modlist.h"
#include "text.h"

bool Workspace::enter(const std::string& folder, std::string& error) {
    if (chdir(folder.c_str()) != 0) {
        error = "cannot enter the folder " + quoted(folder) + ": " + strerror(errno);
        return false;
    }
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) {
        error = "cannot tell the path of the folder " + quoted(folder) + ": " + strerror(errno);
        return false;
    }
    physical = here;
    // A relative folder such as "." cannot stand in a URI, so getcwd's path takes its place; an
    // absolute one keeps its links.
    given = !folder.empty() && folder[0] == '/' ? folder : physical;
    while (given.size() > 1 && given.back() == '/') given.pop_back();
    return true;
}

std::string Workspace::pathOf(const std::string& uri) const {
    const std::string path = uriPath(uri);
    for (const std::string* folder : {&given, &physical}) {
        // The added slash keeps "/game2/mods/a" from matching the folder "/game".
        if (folder->empty() || !startsWith(path, *folder + "/")) continue;
        std::string inside = path.substr(folder->size() + 1);
        if (inside == MOD_LIST_PATH) return inside;
        if (startsWith(inside, "mods/") && inside.size() > 5 && inside.find('/', 5) == std::string::npos) return inside;
    }
    return "";
}

std::string Workspace::uriOf(const std::string& path) const { return fileUri(given + "/" + path); }

bool Workspace::hold(const std::string& path, std::string text, int version) {
    // The earlier text goes first, so its bytes do not count against the new one; if the new one
    // does not fit, neither is held.
    release(path);
    if (heldBytes + text.size() > HELD_LIMIT) return false;
    heldBytes += text.size();
    texts[path] = {std::move(text), version};
    return true;
}

void Workspace::release(const std::string& path) {
    const auto found = texts.find(path);
    if (found == texts.end()) return;
    heldBytes -= found->second.text.size();
    texts.erase(found);
}

const std::string* Workspace::openText(const std::string& path) const {
    const auto found = texts.find(path);
    return found == texts.end() ? nullptr : &found->second.text;
}

int Workspace::version(const std::string& path) const {
    const auto found = texts.find(path);
    return found == texts.end() ? -1 : found->second.version;
}

std::string Workspace::text(const std::string& path) const {
    if (const std::string* open = openText(path)) return *open;
    InputOpening opening = openInputQuietly(path);
    std::string text;
    if (opening.file == nullptr) return text;
    char buffer[4096];
    size_t got;
    // The last piece can pass the limit by up to 4095 bytes, which the resize cuts off.
    while (text.size() < MESSAGE_LIMIT && (got = fread(buffer, 1, sizeof buffer, opening.file.get())) > 0)
        text.append(buffer, got);
    if (text.size() > MESSAGE_LIMIT) text.resize(MESSAGE_LIMIT);
    return text;
}

std::vector<std::string> Workspace::openPaths() const {
    std::vector<std::string> paths;
    for (const auto& file : texts) paths.push_back(file.first);
    return paths;
}
