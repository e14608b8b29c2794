#include "check.h"

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

#include "input.h"
#include "modlist.h"
#include "mods.h"
#include "node.h"
#include "text.h"

namespace {

const char* const LIST_PATH = "game/mods";
const char* const CHANNELS[3] = {"red", "green", "blue"};
// The nodes the world generator places, with how often it looks each up.
const char* const GENERATED[5] = {"fernwickvale:air", "fernwickvale:grass", "fernwickvale:dirt",
                                  "fernwickvale:stone", "fernwickvale:bedrock"};
// A file with more findings than this shows the first ones and a count.
const int SHOWN_PER_FILE = 50;

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string hexValue(int value) {
    char text[16];
    snprintf(text, sizeof text, value < 0 ? "-%02X" : "%02X", value < 0 ? -value : value);
    return text;
}

std::string place(const std::string& path, int line) { return path + ":" + std::to_string(line); }

// What an open that did not give a regular file means to the programs.
std::string notAFile(const InputOpening& opening) {
    if (opening.directory) return "is a directory";
    if (*opening.kind != '\0') return std::string("is ") + opening.kind + ", which the programs refuse to read";
    if (opening.error == ENOENT) return "does not exist";
    return std::string("cannot be read (") + strerror(opening.error) + ")";
}

// Regular files directly inside mods/, for suggestions.
std::vector<std::string> modFiles() {
    std::vector<std::string> names;
    if (DIR* dir = opendir("mods")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// The file in mods/ whose name is closest to a listed one, if one is close.
std::string closestModFile(std::string_view listed, const std::vector<std::string>& files) {
    std::string best;
    size_t bestDistance = std::max<size_t>(2, listed.size() / 3) + 1;
    for (const std::string& file : files) {
        size_t distance = editDistance(listed, file);
        if (distance < bestDistance) {
            best = file;
            bestDistance = distance;
        }
    }
    return best;
}

class Checker {
public:
    CheckResult run();

private:
    void report(const std::string& path, int line, const std::string& message);
    void endFile(const std::string& path);
    void checkListLine(const ModListLine& line);
    void checkModLine(const std::string& mod, const std::string& path, const ModFileLine& line);
    void checkColour(const std::string& path, const ModFileLine& line);

    CheckResult result;
    std::vector<std::string> files = modFiles();
    std::map<std::string, int> listedAt;  // mod name -> first line listing it
    int fernwickvaleLine = 1;             // where the generator's mod is listed

    // Per file.
    int shown = 0, hidden = 0, lastLine = 0;
    // Per mod file: where the current name and each colour value were set.
    int nameLine = 0;
    int colourLine[3] = {0, 0, 0};
    bool full = false;
    int modLines = 0;
};

void Checker::report(const std::string& path, int line, const std::string& message) {
    lastLine = line;
    if (shown < SHOWN_PER_FILE) {
        result.findings.push_back({path, line, message});
        ++shown;
    } else {
        ++hidden;
    }
}

void Checker::endFile(const std::string& path) {
    if (hidden > 0)
        result.findings.push_back({path, lastLine, std::to_string(hidden) + " more findings in this file are not shown"});
    shown = hidden = 0;
}

CheckResult Checker::run() {
    result.table.push_back({"unknown", {0, 0, 0}, "", 0});
    InputOpening list = openInputQuietly(LIST_PATH);
    if (list.file == nullptr) {
        report(LIST_PATH, 1, std::string(LIST_PATH) + " " + notAFile(list) + ": no mod is loaded");
    } else {
        UnendedText unended = readModList(list.file, [this](const ModListLine& line) { checkListLine(line); });
        fclose(list.file);
        if (unended.length > 0) {
            std::string name = unended.start.size() > MOD_NAME_LIMIT ? unended.start.substr(0, MOD_NAME_LIMIT)
                                                                     : unended.start;
            report(LIST_PATH, result.listedMods + 1,
                   "the last line has no line feed at its end, so the mod " + quoted(name) +
                       " it names is not loaded: end the line with a line feed");
        }
        endFile(LIST_PATH);
    }
    for (const char* name : GENERATED) {
        bool defined = false;
        for (const TableEntry& entry : result.table) defined = defined || entry.name == name;
        if (!defined)
            result.findings.push_back({LIST_PATH, fernwickvaleLine,
                                       std::string("no mod defines ") + quoted(name) +
                                           ", which the world generator places: every such cell is drawn "
                                           "black and logged as a warning once per cell"});
    }
    return result;
}

void Checker::checkListLine(const ModListLine& line) {
    ++result.listedMods;
    std::string name(line.name);
    if (name == "fernwickvale" && fernwickvaleLine == 1) fernwickvaleLine = line.number;
    if (const char* refusal = modNameRefusal(line)) {
        std::string shown = line.tooLong ? quoted(name) + "..." : quoted(name);
        report(LIST_PATH, line.number, "the mod name " + shown + " is skipped: " + refusal);
        return;
    }
    if (name.empty()) {
        report(LIST_PATH, line.number, "an empty line names no mod and loads nothing");
        return;
    }
    if (!name.empty() && name.back() == '\r')
        report(LIST_PATH, line.number,
               "the mod name " + quoted(name) +
                   " ends in a carriage return (a list saved with CR LF line ends): the programs read "
                   "mods/" + escaped(name) + ", carriage return included");
    for (const char* blank : {" ", "\t"}) {
        bool leading = name.front() == *blank;
        bool trailing = name.back() == *blank || (name.size() > 1 && name.back() == '\r' && name[name.size() - 2] == *blank);
        if (leading || trailing)
            report(LIST_PATH, line.number,
                   "the mod name " + quoted(name) + (leading ? " begins" : " ends") + " with a " +
                       (*blank == ' ' ? "space" : "tab") + ", which belongs to the name and to its file's name");
    }
    auto first = listedAt.find(name);
    if (first != listedAt.end())
        report(LIST_PATH, line.number,
               "the mod " + quoted(name) + " is listed again (first on line " + std::to_string(first->second) +
                   "): its nodes are registered a second time under new ids, and lookups by name find those of "
                   "line " + std::to_string(first->second));
    else
        listedAt[name] = line.number;

    InputOpening opening = openInputQuietly("mods/" + name);
    if (opening.file == nullptr) {
        std::string message = "the mod " + quoted(name) + " loads nothing: mods/" + escaped(name) + " " +
                              notAFile(opening);
        if (!opening.directory && *opening.kind == '\0') {
            std::string suggestion = closestModFile(name, files);
            if (!suggestion.empty()) message += "; did you mean " + quoted(suggestion) + "?";
        }
        report(LIST_PATH, line.number, message);
        return;
    }
    ++result.loadedMods;
    // The list's count of findings goes on after the mod file's own.
    int listShown = shown, listHidden = hidden, listLast = lastLine;
    shown = hidden = 0;
    std::string path = "mods/" + name;
    nameLine = 0;
    for (int& set : colourLine) set = 0;
    full = false;
    modLines = 0;
    UnendedText unended =
        readModFile(opening.file, [&](const ModFileLine& modLine) { checkModLine(name, path, modLine); });
    fclose(opening.file);
    if (unended.length > 0)
        report(escaped(path), modLines + 1,
               "the last line " + quoted(unended.start) + (unended.length > unended.start.size() ? "..." : "") +
                   " has no line feed at its end, so it registers nothing: end it with a line feed");
    endFile(escaped(path));
    shown = listShown;
    hidden = listHidden;
    lastLine = listLast;
}

void Checker::checkModLine(const std::string& mod, const std::string& rawPath, const ModFileLine& line) {
    modLines = line.number;
    const std::string path = escaped(rawPath);
    const std::string fullName = mod + ":" + std::string(line.name);
    const int id = static_cast<int>(result.table.size());
    if (id >= NODE_CAPACITY) {
        if (!full) report(path, line.number,
                          "the registry is full (1000 nodes, unknown included): this line and every later one "
                          "register nothing, and the programs log an ERROR line for each");
        full = true;
        return;
    }
    const std::string node = quoted(fullName) + " (id " + std::to_string(id) + ")";
    if (line.spaces > 0) nameLine = line.number;
    if (line.length == 0) {
        report(path, line.number,
               "an empty line registers one more node anyway: " + node +
                   ", with the name and colour of the lines before it");
    } else if (line.spaces == 0) {
        report(path, line.number,
               "no space on this line, so it has no name of its own: it registers " + node +
                   (nameLine > 0 ? ", reusing the name of line " + std::to_string(nameLine)
                                 : ", with the empty name, since no earlier line set one"));
    } else if (line.name.empty()) {
        report(path, line.number,
               "the name is empty (the line begins with a space, or two spaces stand together): it "
               "registers " + node);
    } else if (line.token.empty()) {
        report(path, line.number,
               "a space after the colour: " + quoted(line.name) + " becomes the name, " + node +
                   ", and its colour is left as the lines before gave it");
    }
    if (line.length > 0 && !(line.spaces > 0 && line.token.empty())) checkColour(path, line);
    if (line.longWord)
        report(path, line.number, "a word longer than 99 characters: only its first 99 are kept");
    // A line that reuses an earlier name was told so above.
    const bool ownName = line.length > 0 && line.spaces > 0;
    if (ownName) {
        bool control = false, nonAscii = false;
        for (char c : line.name) {
            unsigned char byte = static_cast<unsigned char>(c);
            control = control || byte < 0x20 || byte == 0x7F;
            nonAscii = nonAscii || byte >= 0x80;
        }
        if (control || nonAscii)
            report(path, line.number,
                   "the node name " + quoted(line.name) + " holds " +
                       (control && nonAscii ? "control and non-ASCII bytes"
                                            : control ? "control bytes" : "non-ASCII bytes"));
    }
    for (size_t earlier = 0; ownName && earlier < result.table.size(); ++earlier) {
        const TableEntry& entry = result.table[earlier];
        if (entry.name != fullName) continue;
        report(path, line.number,
               quoted(fullName) + " is already registered at " + place(escaped(entry.path), entry.line) +
                   " (id " + std::to_string(earlier) + "): lookups by this name find that node, not this one (id " +
                   std::to_string(id) + ")");
        break;
    }
    for (int i = 0; i < 3; ++i)
        if (line.converted[i]) colourLine[i] = line.number;
    result.table.push_back({fullName, {line.colour[0], line.colour[1], line.colour[2]}, rawPath, line.number});
}

// A colour is a marker and six hexadecimal digits; anything else is read
// pair by pair, and each value a pair does not convert keeps its last one.
void Checker::checkColour(const std::string& path, const ModFileLine& line) {
    const std::string_view token = line.token;
    bool wellFormed = token.size() >= 7;
    for (size_t i = 1; i < 7 && wellFormed; ++i) wellFormed = isHex(token[i]);
    if (wellFormed) {
        std::string_view rest = token.substr(7);
        if (!rest.empty() && rest != "\r")
            report(path, line.number, "the text " + quoted(rest) + " after the colour is ignored");
        return;
    }
    std::string reading;
    for (int i = 0; i < 3; ++i) {
        size_t start = 1 + 2 * static_cast<size_t>(i);
        std::string_view pair = start < token.size() ? token.substr(start, 2) : std::string_view();
        reading += i == 0 ? "" : ", ";
        reading += CHANNELS[i];
        if (line.converted[i]) {
            reading += " " + hexValue(line.colour[i]);
            if (pair.size() != 2 || !isHex(pair[0]) || !isHex(pair[1])) reading += " (from " + quoted(pair) + ")";
        } else if (colourLine[i] > 0) {
            reading += " keeps " + hexValue(line.colour[i]) + " from line " + std::to_string(colourLine[i]);
        } else {
            reading += " keeps 00, since no earlier line set it";
        }
    }
    report(path, line.number,
           "the colour " + quoted(token) + " is not a marker and six hexadecimal digits: " + reading);
}

}  // namespace

CheckResult checkGameFolder() { return Checker().run(); }
