#include "game.h"

#include <cstdio>
#include <cstring>

#include "input.h"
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

// The longest mod name whose path "mods/<name>" still fits in 99 characters.
const size_t MOD_NAME_LIMIT = 94;

// A mod name must name a file directly inside mods/.
bool modNameAllowed(const char* name) {
    return std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

void loadListedMod(const char* name, bool tooLong) {
    if (tooLong) {
        log(std::string("Mod name longer than 94 characters skipped: ") + name + "...", 1);
    } else if (!modNameAllowed(name)) {
        log(std::string("Mod ") + name + " skipped: a mod name may not contain \"/\" or be \".\" or \"..\"",
            1);
    } else {
        parseFile(name);
    }
}

void loadModList() {
    FILE* list = openInput("game/mods");
    if (list == nullptr) return;
    char line[MOD_NAME_LIMIT + 1] = {};
    size_t length = 0;
    bool tooLong = false;
    int c;
    while ((c = fgetc(list)) != EOF) {
        if (c == '\n') {
            line[length] = '\0';
            loadListedMod(line, tooLong);
            length = 0;
            tooLong = false;
        } else if (c != '\0') {
            if (length < MOD_NAME_LIMIT)
                line[length++] = static_cast<char>(c);
            else
                tooLong = true;
        }
    }
    fclose(list);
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
    // pipe or a file loses none of what it logged.
    fflush(stdout);
}

void log(const std::string& message) { log(message, 0); }

void GameInit(const std::string& name) {
    process = name;
    log("Initializing");
    new Node("unknown", 0, 0, 0);
    log("Loading Mods");
    loadModList();
    log("Starting");
}
