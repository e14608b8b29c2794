#include "game.h"

#include <cstdio>
#include <cstring>

#include "input.h"
#include "modlist.h"
#include "mods.h"
#include "node.h"

std::string process;

namespace {

const char* levelPrefix(int level) {
    if (level == 1) return "\x1b[31mWARNING";
    if (level == 2) return "\x1b[31m\x1b[1mERROR";
    if (level == -1) return "\x1b[33mINFO";
    return "";
}

void write(const char* bytes, size_t length) { fwrite(bytes, 1, length, stdout); }
void write(const std::string& text) { write(text.data(), text.size()); }

void loadListedMod(const ModListLine& line) {
    const std::string name(line.name);
    const char* refusal = modNameRefusal(line);
    if (refusal == nullptr)
        parseFile(name.c_str());
    else if (line.tooLong)
        log("Mod name " + std::string(refusal) + " skipped: " + name + "...", 1);
    else
        log("Mod " + name + " skipped: " + refusal, 1);
}

void loadModList() {
    InputStream list = openInput(MOD_LIST_PATH);
    // Without a list no mod is loaded here, and start-up simply goes on.
    if (list == nullptr) return;
    warnIfCutShort(readModList(list.get(), loadListedMod).readError, MOD_LIST_PATH);
}

}  // namespace

void log(const std::string& message, int level) {
    const char* prefix = levelPrefix(level);
    write(prefix, std::strlen(prefix));
    write("[", 1);
    write(process);
    write("]: ", 3);
    write(message);
    write("\x1b[0m\n", 5);
    // Each line leaves at once, so a run that is killed or read through a
    // pipe or a file loses none of what it logged. The log reports nothing of
    // its own: a standard output that cannot be written loses the line, and
    // the run goes on.
    (void)fflush(stdout);
}

void log(const std::string& message) { log(message, 0); }

void GameInit(const std::string& name) {
    // Set before the first log call, since log puts it in the brackets of each line.
    process = name;
    log("Initializing");
    Node::create("unknown", 0, 0, 0);
    log("Loading Mods");
    loadModList();
    log("Starting");
}
