// modcheck: tells a mod author what the server and the client will make of a
// game folder's mod list and mod files, with the programs' own reading code.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "check.h"
#include "standard_streams.h"
#include "text.h"

namespace {

const char* const USAGE =
    "Usage: modcheck [FOLDER]\n"
    "Reads game/mods and every mod it lists in FOLDER (by default the current\n"
    "folder) as the server and the client read them, and prints:\n"
    "  one line per finding, as FILE:LINE: warning: MESSAGE;\n"
    "  the nodes the programs will register, by id (the ids world/map stores);\n"
    "  a last line with the counts.\n"
    "Writes nothing. Exit status: 0 nothing found, 1 findings, 2 wrong invocation.\n";

std::string colourText(const int colour[3]) {
    char text[64];
    bool plain = true;
    for (int i = 0; i < 3; ++i) plain = plain && colour[i] >= 0 && colour[i] <= 255;
    if (plain)
        snprintf(text, sizeof text, "#%02X%02X%02X", colour[0], colour[1], colour[2]);
    else
        snprintf(text, sizeof text, "(%d,%d,%d)", colour[0], colour[1], colour[2]);
    return text;
}

void printTable(const CheckResult& result) {
    size_t width = 4;
    for (const TableEntry& entry : result.table) width = std::max(width, escaped(entry.name).size());
    if (!result.findings.empty()) printf("\n");
    printf("Nodes the programs will register, by id (the ids that world/map stores):\n");
    printf("%4s  %-*s  %-7s  %s\n", "id", static_cast<int>(width), "name", "colour", "defined at");
    for (size_t id = 0; id < result.table.size(); ++id) {
        const TableEntry& entry = result.table[id];
        std::string origin =
            entry.path.empty() ? "(built in)" : escaped(entry.path) + ":" + std::to_string(entry.line);
        printf("%4zu  %-*s  %-7s  %s\n", id, static_cast<int>(width), escaped(entry.name).c_str(),
               colourText(entry.colour).c_str(), origin.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!openStandardStreams()) return 1;
    if (argc > 2) {
        fprintf(stderr, "modcheck: at most one folder is given\n%s", USAGE);
        return 2;
    }
    if (argc == 2) {
        std::string argument = argv[1];
        if (argument == "--help" || argument == "-h") {
            fputs(USAGE, stdout);
            return 0;
        }
        if (argument == "--version") {
            printf("modcheck %s\n", FERNWICKVALE_VERSION);
            return 0;
        }
        if (!argument.empty() && argument[0] == '-') {
            fprintf(stderr, "modcheck: unknown option %s\n%s", argument.c_str(), USAGE);
            return 2;
        }
        if (chdir(argument.c_str()) != 0) {
            fprintf(stderr, "modcheck: cannot enter the folder %s: %s\n", argument.c_str(), strerror(errno));
            return 2;
        }
    }
    CheckResult result = checkGameFolder();
    for (const Finding& finding : result.findings)
        printf("%s:%d: warning: %s\n", finding.path.c_str(), finding.line, finding.message.c_str());
    printTable(result);
    size_t count = result.findings.size();
    printf("\nmodcheck: %zu finding%s; %d of %d listed mod%s loaded; %zu nodes registered, unknown included\n",
           count, count == 1 ? "" : "s", result.loadedMods, result.listedMods, result.listedMods == 1 ? "" : "s",
           result.table.size());
    return count == 0 ? 0 : 1;
}
