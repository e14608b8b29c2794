#include "modlist.h"

#include <string>

#include "input.h"

const char* modNameRefusal(const ModListLine& line) {
    static const std::string tooLong = "longer than " + std::to_string(MOD_NAME_LIMIT) + " characters";
    if (line.tooLong) return tooLong.c_str();
    // A mod name must name a file directly inside mods/.
    if (line.name.find('/') != std::string_view::npos || line.name == "." || line.name == "..")
        return "a mod name may not contain \"/\" or be \".\" or \"..\"";
    return nullptr;
}

UnendedText readModList(FILE* list, const ModListHandler& handle) {
    std::string name;
    name.reserve(MOD_NAME_LIMIT);
    ModListLine line;
    line.number = 1;
    UnendedText unended;
    int c;
    // Only this thread reads the file, so the byte needs no lock of its own.
    while ((c = getc_unlocked(list)) != EOF) {
        if (c == '\n') {
            line.name = name;
            line.length = unended.length;
            handle(line);
            name.clear();
            line.tooLong = false;
            ++line.number;
            unended.clear();
            continue;
        }
        unended.add(c);
        if (c == '\0') continue;
        if (name.size() < MOD_NAME_LIMIT)
            name += static_cast<char>(c);
        else
            line.tooLong = true;
    }
    unended.readError = readEndError(list);
    return unended;
}
