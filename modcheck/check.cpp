#include "check.h"

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

#include "generated_nodes.h"
#include "input.h"
#include "modlist.h"
#include "mods.h"
#include "node.h"
#include "text.h"

namespace {

const char* const CHANNELS[3] = {"red", "green", "blue"};
// A file with more findings than this shows the first ones and a count.
const int SHOWN_PER_FILE = 50;

bool isHex(char c) { return hexDigit(static_cast<unsigned char>(c)) >= 0; }

std::string hexValue(int value) {
    char text[16];
    snprintf(text, sizeof text, value < 0 ? "-%02X" : "%02X", value < 0 ? -value : value);
    return text;
}

std::string place(const std::string& path, int line) { return path + ":" + std::to_string(line); }

// What an open that did not give a regular file means to the programs.
std::string notAFile(const InputOpening& opening) {
    if (opening.kind == InputKind::Directory) return "is a directory";
    if (isRefused(opening.kind)) return std::string("is ") + kindWords(opening.kind) + ", which the programs refuse to read";
    if (opening.error == ENOENT) return "does not exist";
    return std::string("cannot be read (") + strerror(opening.error) + ")";
}

// The names directly inside mods/, for suggestions.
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

// The findings of one file: the first SHOWN_PER_FILE of them, then, when the
// file is done, a line that counts the rest.
class FileFindings {
public:
    FileFindings(std::vector<Finding>& findings, std::string path) : findings(findings), path(std::move(path)) {}
    ~FileFindings() {
        if (hidden > 0)
            findings.push_back({path, lastLine, std::to_string(hidden) + " more findings in this file are not shown"});
    }
    FileFindings(const FileFindings&) = delete;
    FileFindings& operator=(const FileFindings&) = delete;

    void add(int line, const std::string& message) {
        lastLine = line;
        if (shown < SHOWN_PER_FILE) {
            findings.push_back({path, line, message});
            ++shown;
        } else {
            ++hidden;
        }
    }

private:
    std::vector<Finding>& findings;
    const std::string path;  // as shown: escaped
    int shown = 0, hidden = 0, lastLine = 0;
};

// Call right after the read that ended: a file whose read failed (one that
// would wait for more input, or an I/O error) is read only up to there.
void reportCutShort(FileFindings& report, FILE* file, int line) {
    std::string reason = cutShortReason(file);
    if (!reason.empty())
        report.add(line, "reading stopped here: " + reason + "; the programs read only what came before");
}

// What one mod file's reading has set so far.
struct ModFileState {
    std::string mod, path;          // the mod's name, and its file's path as it is
    int nameLine = 0;               // where the current name was set
    int colourLine[3] = {0, 0, 0};  // where each colour value was set
    bool full = false;              // the registry is full, and that was said
    int lines = 0;                  // newline-ended lines read
};

class Checker {
public:
    CheckResult run();

private:
    void checkListLine(FileFindings& report, const ModListLine& line);
    void checkModFile(const std::string& name, FILE* file);
    void checkModLine(FileFindings& report, ModFileState& state, const ModFileLine& line);
    static void checkColour(FileFindings& report, const ModFileState& state, const ModFileLine& line);

    CheckResult result;
    std::vector<std::string> files = modFiles();
    std::map<std::string, int> listedAt;  // mod name -> first line listing it
    int fernwickvaleLine = 1;             // where the generator's mod is listed
};

CheckResult Checker::run() {
    result.table.push_back({"unknown", {0, 0, 0}, "", 0});
    InputOpening list = openInputQuietly(MOD_LIST_PATH);
    {
        FileFindings report(result.findings, MOD_LIST_PATH);
        if (list.file == nullptr) {
            report.add(1, std::string(MOD_LIST_PATH) + " " + notAFile(list) + ": no mod is loaded");
        } else {
            UnendedText unended =
                readModList(list.file.get(), [&](const ModListLine& line) { checkListLine(report, line); });
            reportCutShort(report, list.file.get(), result.listedMods + 1);
            if (unended.length > 0) {
                std::string name = unended.start.substr(0, MOD_NAME_LIMIT);
                report.add(result.listedMods + 1, "the last line has no line feed at its end, so the mod " +
                                                      quoted(name) +
                                                      " it names is not loaded: end the line with a line feed");
            }
        }
    }
    for (const char* name : generated::ALL) {
        bool defined = false;
        for (const TableEntry& entry : result.table) defined = defined || entry.name == name;
        if (!defined)
            result.findings.push_back({MOD_LIST_PATH, fernwickvaleLine,
                                       std::string("no mod defines ") + quoted(name) +
                                           ", which the world generator places: every such cell is drawn "
                                           "black and logged as a warning once per cell"});
    }
    return result;
}

void Checker::checkListLine(FileFindings& report, const ModListLine& line) {
    ++result.listedMods;
    std::string name(line.name);
    if (name == generated::MOD && fernwickvaleLine == 1) fernwickvaleLine = line.number;
    if (const char* refusal = modNameRefusal(line)) {
        std::string shown = line.tooLong ? quoted(name) + "..." : quoted(name);
        report.add(line.number, "the mod name " + shown + " is skipped: " + refusal);
        return;
    }
    if (name.empty()) {
        report.add(line.number, "an empty line names no mod and loads nothing");
        return;
    }
    if (name.back() == '\r')
        report.add(line.number, "the mod name " + quoted(name) +
                                    " ends in a carriage return (a list saved with CR LF line ends): the programs read " +
                                    escaped(modPath(name)) + ", carriage return included");
    for (const char* blank : {" ", "\t"}) {
        bool leading = name.front() == *blank;
        bool trailing =
            name.back() == *blank || (name.size() > 1 && name.back() == '\r' && name[name.size() - 2] == *blank);
        if (leading || trailing)
            report.add(line.number, "the mod name " + quoted(name) + (leading ? " begins" : " ends") + " with a " +
                                        (*blank == ' ' ? "space" : "tab") +
                                        ", which belongs to the name and to its file's name");
    }
    auto first = listedAt.find(name);
    if (first != listedAt.end())
        report.add(line.number,
                   "the mod " + quoted(name) + " is listed again (first on line " + std::to_string(first->second) +
                       "): its nodes are registered a second time under new ids, and lookups by name find those of "
                       "line " +
                       std::to_string(first->second));
    else
        listedAt[name] = line.number;

    InputOpening opening = openInputQuietly(modPath(name));
    if (opening.file == nullptr) {
        std::string message =
            "the mod " + quoted(name) + " loads nothing: " + escaped(modPath(name)) + " " + notAFile(opening);
        if (opening.kind == InputKind::Unopened) {
            std::string suggestion = closestModFile(name, files);
            if (!suggestion.empty()) message += "; did you mean " + quoted(suggestion) + "?";
        }
        report.add(line.number, message);
        return;
    }
    ++result.loadedMods;
    checkModFile(name, opening.file.get());
}

void Checker::checkModFile(const std::string& name, FILE* file) {
    ModFileState state;
    state.mod = name;
    state.path = modPath(name);
    FileFindings report(result.findings, escaped(state.path));
    UnendedText unended = readModFile(file, [&](const ModFileLine& line) { checkModLine(report, state, line); });
    reportCutShort(report, file, state.lines + 1);
    if (unended.length > 0)
        report.add(state.lines + 1,
                   "the last line " + quoted(unended.start) + (unended.length > unended.start.size() ? "..." : "") +
                       " has no line feed at its end, so it registers nothing: end it with a line feed");
}

void Checker::checkModLine(FileFindings& report, ModFileState& state, const ModFileLine& line) {
    state.lines = line.number;
    const std::string fullName = state.mod + ":" + std::string(line.name);
    const int id = static_cast<int>(result.table.size());
    if (id >= NODE_CAPACITY) {
        if (!state.full)
            report.add(line.number,
                       "the registry is full (" + std::to_string(NODE_CAPACITY) +
                           " nodes, unknown included): this line and every later one register nothing, and the "
                           "programs log an ERROR line for each");
        state.full = true;
        return;
    }
    const std::string node = quoted(fullName) + " (id " + std::to_string(id) + ")";
    if (line.spaces > 0) state.nameLine = line.number;
    if (line.length == 0) {
        report.add(line.number, "an empty line registers one more node anyway: " + node +
                                    ", with the name and colour of the lines before it");
    } else if (line.spaces == 0) {
        report.add(line.number, "no space on this line, so it has no name of its own: it registers " + node +
                                    (state.nameLine > 0 ? ", reusing the name of line " + std::to_string(state.nameLine)
                                                        : ", with the empty name, since no earlier line set one"));
    } else if (line.name.empty()) {
        report.add(line.number,
                   "the name is empty (the line begins with a space, or two spaces stand together): it "
                   "registers " +
                       node);
    } else if (line.token.empty()) {
        report.add(line.number, "a space after the colour: " + quoted(line.name) + " becomes the name, " + node +
                                    ", and its colour is left as the lines before gave it");
    }
    if (line.length > 0 && !(line.spaces > 0 && line.token.empty())) checkColour(report, state, line);
    if (line.longWord)
        report.add(line.number, "a word longer than " + std::to_string(WORD_LIMIT) + " characters: only its first " +
                                    std::to_string(WORD_LIMIT) + " are kept");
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
            report.add(line.number, "the node name " + quoted(line.name) + " holds " +
                                        (control && nonAscii ? "control and non-ASCII bytes"
                                         : control           ? "control bytes"
                                                             : "non-ASCII bytes"));
    }
    for (size_t earlier = 0; ownName && earlier < result.table.size(); ++earlier) {
        const TableEntry& entry = result.table[earlier];
        if (entry.name != fullName) continue;
        report.add(line.number, quoted(fullName) + " is already registered at " +
                                    place(escaped(entry.path), entry.line) + " (id " + std::to_string(earlier) +
                                    "): lookups by this name find that node, not this one (id " + std::to_string(id) +
                                    ")");
        break;
    }
    for (int i = 0; i < 3; ++i)
        if (line.converted[i]) state.colourLine[i] = line.number;
    result.table.push_back({fullName, {line.colour[0], line.colour[1], line.colour[2]}, state.path, line.number});
}

// A colour is a marker and six hexadecimal digits; anything else is read
// pair by pair, and each value a pair does not convert keeps its last one.
void Checker::checkColour(FileFindings& report, const ModFileState& state, const ModFileLine& line) {
    const std::string_view token = line.token;
    bool wellFormed = token.size() >= 7;
    for (size_t i = 1; i < 7 && wellFormed; ++i) wellFormed = isHex(token[i]);
    if (wellFormed) {
        std::string_view rest = token.substr(7);
        if (!rest.empty() && rest != "\r")
            report.add(line.number, "the text " + quoted(rest) + " after the colour is ignored");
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
        } else if (state.colourLine[i] > 0) {
            reading += " keeps " + hexValue(line.colour[i]) + " from line " + std::to_string(state.colourLine[i]);
        } else {
            reading += " keeps 00, since no earlier line set it";
        }
    }
    report.add(line.number, "the colour " + quoted(token) + " is not a marker and six hexadecimal digits: " + reading);
}

}  // namespace

CheckResult checkGameFolder() { return Checker().run(); }
