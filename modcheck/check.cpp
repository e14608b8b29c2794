#include "check.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

#include "findings.h"
#include "generated_nodes.h"
#include "input.h"
#include "modlist.h"
#include "mods.h"
#include "node.h"
#include "text.h"

namespace {

const char* const LIST_PATH = MOD_LIST_PATH;
const char* const CHANNELS[3] = {"red", "green", "blue"};
// The mod whose nodes the world generator places.
const std::string GENERATOR_MOD = generated::MOD;
const size_t WORD_KEPT = WORD_LIMIT;

// The own names of the generator's nodes: "air" for "fernwickvale:air".
std::vector<std::string> generatedOwnNames() {
    std::vector<std::string> names;
    for (const char* full : generated::ALL) names.push_back(std::string(full).substr(GENERATOR_MOD.size() + 1));
    return names;
}
const std::vector<std::string> GENERATED = generatedOwnNames();
const std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

bool isHex(char c) { return hexDigit(static_cast<unsigned char>(c)) >= 0; }

bool allHex(std::string_view text) {
    for (char c : text)
        if (!isHex(c)) return false;
    return !text.empty();
}

std::string hexValue(int value) {
    char text[16];
    snprintf(text, sizeof text, value < 0 ? "-%02X" : "%02X", value < 0 ? -value : value);
    return text;
}

int column(size_t bytes) { return bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes); }

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

// What an open that did not give a regular file means to the programs.
std::string notAFile(const std::string& path, const InputOpening& opening) {
    if (opening.kind == InputKind::Directory) return "is a directory";
    if (isRefused(opening.kind))
        return std::string("is ") + kindWords(opening.kind) + ", which the programs refuse to read";
    struct stat status;
    if (opening.error == ENOENT && lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        char target[PATH_MAX];
        ssize_t length = readlink(path.c_str(), target, sizeof target);
        return "is a link to " + quoted(std::string_view(target, length > 0 ? length : 0)) + ", which does not exist";
    }
    if (opening.error == ENOENT) return "does not exist";
    if (opening.error == ELOOP) return "is a loop of links that never reaches a file";
    return std::string("cannot be read (") + strerror(opening.error) + ")";
}

bool plainlyMissing(const std::string& path, const InputOpening& opening) {
    struct stat status;
    return opening.kind == InputKind::Unopened && opening.error == ENOENT && lstat(path.c_str(), &status) != 0;
}

// The mod name with what commonly sticks to it by mistake taken away: a byte
// order mark, blanks, a carriage return, an extension.
std::string cleanedModName(std::string_view name) {
    if (startsWith(name, BYTE_ORDER_MARK)) name.remove_prefix(BYTE_ORDER_MARK.size());
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

// Whether a listed name looks meant for the generator's mod.
bool meantForGenerator(std::string_view name) {
    return cleanedModName(name) == GENERATOR_MOD ||
           editDistance(name, GENERATOR_MOD, suggestionLimit(GENERATOR_MOD)) <= suggestionLimit(GENERATOR_MOD);
}

// The certain six-digit form of a colour written another common way.
std::string sixDigitForm(std::string_view token) {
    if (!token.empty() && token.back() == '\r') token.remove_suffix(1);
    if (token.size() == 4 && token[0] == '#' && allHex(token.substr(1)))
        return {'#', token[1], token[1], token[2], token[2], token[3], token[3]};
    if (token.size() == 8 && (startsWith(token, "0x") || startsWith(token, "0X")) && allHex(token.substr(2)))
        return "#" + std::string(token.substr(2));
    if (token.size() == 6 && allHex(token)) return "#" + std::string(token);
    return "";
}

// Call right after the read that ended: a file whose read failed (one that
// would wait for more input, or an I/O error) is read only up to there.
// Returns the finding's index, or -1; whether it stopped, through stopped.
int reportCutShort(FileFindings& report, FILE* file, int line, bool& stopped) {
    std::string reason = cutShortReason(file);
    stopped = !reason.empty();
    if (!stopped) return -1;
    return report.add(Rule::readStopped, line, 1,
                      "reading stopped here: " + reason + "; the programs read only what came before");
}

// The first listing of the generator's mod, or of a name that looks meant
// for it, and the finding made there.
struct GeneratorListing {
    int line = 0;          // 0 while there is none
    int finding = -1;      // index of the finding at that line, if one is shown
    bool loaded = false;
    std::string name;
};

// What one mod file's reading has set so far.
struct ModFileState {
    std::string mod, path;          // the mod's name, and its file's path as it is
    bool again = false;             // read before: its findings were told then
    int nameLine = 0;               // where the current name was set
    int colourLine[3] = {0, 0, 0};  // where each colour value was set
    int lines = 0;                  // newline-ended lines read
    int registered = 0;             // nodes registered
};

class Checker {
public:
    CheckResult run();

private:
    void checkListLine(FileFindings& report, const ModListLine& line);
    void noteGeneratorListing(std::string_view name, int line, int finding, bool loaded);
    std::string missingModAdvice(const std::string& name);
    void checkModFile(ModFileState& state, FILE* file);
    void checkModLine(FileFindings& report, ModFileState& state, const ModFileLine& line);
    void checkColour(FileFindings& report, const ModFileState& state, const ModFileLine& line);
    std::string colourReading(const ModFileState& state, const ModFileLine& line) const;
    void checkGeneratorNodes(int listFinding);
    int findingAt(const std::string& path, int line) const;
    void addNote(int finding, Note note);

    CheckResult result;
    std::vector<std::string> files;  // the names in mods/, read when a suggestion needs them
    bool filesRead = false;
    // The names the lines of the generator's mod seem to give, by line.
    std::vector<std::pair<int, std::string>> meantNames;
    std::map<std::string, int> loadedAt;  // mods read (up to a bound) -> the line listing them first
    GeneratorListing exactListing, nearListing;
    int registryFullFinding = -1;  // always shown, so -1 until it is told
    bool generatorModCut = false;     // the full registry dropped lines of the generator's mod
    int generatorModEndFinding = -1;  // a finding there that tells why it ends early
};

CheckResult Checker::run() {
    result.table.push_back({"unknown", {0, 0, 0}, "", 0});
    InputOpening list = openInputQuietly(LIST_PATH);
    int listFinding = -1;
    FileFindings report(result, LIST_PATH);
    if (list.file == nullptr) {
        listFinding = report.add(Rule::listUnreadable, 1, 1,
                                 std::string(LIST_PATH) + " " + notAFile(LIST_PATH, list) + ": no mod is loaded");
    } else {
        UnendedText unended =
            readModList(list.file.get(), [&](const ModListLine& line) { checkListLine(report, line); });
        bool stopped = false;
        int cutShort = reportCutShort(report, list.file.get(), result.listedMods + 1, stopped);
        if (stopped) {
            noteGeneratorListing(GENERATOR_MOD, result.listedMods + 1, cutShort, false);
        } else if (unended.length > 0) {
            std::string name(unended.start().substr(0, MOD_NAME_LIMIT));
            int line = result.listedMods + 1;
            int finding = report.add(Rule::unendedLine, line, 1,
                                     "the last line has no line feed at its end, so the mod " + quoted(name) +
                                         " it names is not loaded: end the line with a line feed");
            noteGeneratorListing(name, line, finding, false);
        }
    }
    report.finish();
    checkGeneratorNodes(listFinding);
    return result;
}

void Checker::noteGeneratorListing(std::string_view name, int line, int finding, bool loaded) {
    GeneratorListing& listing = name == GENERATOR_MOD ? exactListing : nearListing;
    if (listing.line > 0 || !meantForGenerator(name)) return;
    listing.line = line;
    listing.finding = finding;
    listing.loaded = loaded;
    listing.name = std::string(name);
}

// Advice for a mod whose file plainly does not exist: the file it may have
// been meant for.
std::string Checker::missingModAdvice(const std::string& name) {
    if (!filesRead) {
        if (DIR* dir = opendir("mods")) {
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.') files.push_back(entry->d_name);
            closedir(dir);
        }
        filesRead = true;
    }
    // A file saved with an extension: listing the extension too would name
    // every node after it, so the file is what should change.
    for (const std::string& file : files)
        if (file.size() > name.size() + 1 && startsWith(file, name) && file[name.size()] == '.' &&
            file.find('.', name.size() + 1) == std::string::npos)
            return ": rename " + quoted(modPath(file)) + " to " + quoted(modPath(name));
    std::string suggestion = closestName(name, files);
    return suggestion.empty() ? "" : "; did you mean " + quoted(suggestion) + "?";
}

void Checker::checkListLine(FileFindings& report, const ModListLine& line) {
    ++result.listedMods;
    const std::string name(line.name);
    if (const char* refusal = modNameRefusal(line)) {
        std::string shown = line.tooLong ? quoted(name) + "..." : quoted(name);
        size_t slash = name.find('/');
        int at = line.tooLong ? column(MOD_NAME_LIMIT + 1) : slash != std::string::npos ? column(slash + 1) : 1;
        int finding = report.add(Rule::modNameRefused, line.number, at,
                                 "the mod name " + shown + " is skipped, so nothing is loaded: " + refusal);
        noteGeneratorListing(name, line.number, finding, false);
        return;
    }
    if (name.empty()) {
        report.add(Rule::listEmptyLine, line.number, 1, "an empty line names no mod and loads nothing: remove it");
        return;
    }
    // What may stick to a name by mistake: the file sought has it too.
    const bool mark = startsWith(name, BYTE_ORDER_MARK);
    const bool carriageReturn = name.back() == '\r';
    const std::string_view bare = std::string_view(name).substr(0, name.size() - (carriageReturn ? 1 : 0));
    const bool leading = !bare.empty() && (bare.front() == ' ' || bare.front() == '\t');
    const bool trailing = !bare.empty() && (bare.back() == ' ' || bare.back() == '\t');
    const std::string path = modPath(name);
    InputOpening opening = openInputQuietly(path);
    const bool opened = opening.file != nullptr;
    // Only a finding that is shown needs the look at what stands there.
    const std::string what = !opened && report.showsNext() ? notAFile(path, opening) : "";
    const std::string outcome = opened ? "the programs read " + quoted(path) + ", which exists, but the name breaks "
                                             "when the list is saved again"
                                       : "the mod loads nothing: " + quoted(path) + " " + what;
    const Severity severity = opened ? Severity::warning : Severity::error;
    int finding = -1;
    if (carriageReturn) {
        finding = report.add(Rule::modNameCrlf, severity, line.number, column(name.size()),
                             "the mod name " + quoted(name) +
                                 " ends in a carriage return (game/mods has CR LF line ends): " + outcome +
                                 ": save game/mods with LF line ends");
    } else if (mark) {
        finding = report.add(Rule::byteOrderMark, severity, line.number, 1,
                             "game/mods begins with a byte order mark, which belongs to the mod name " + quoted(name) +
                                 ": " + outcome + ": remove the byte order mark");
    } else if (leading || trailing) {
        const char blank = leading ? bare.front() : bare.back();
        finding = report.add(Rule::modNameBlank, severity, line.number, leading ? 1 : column(bare.size()),
                             "the mod name " + quoted(name) + (leading ? " begins" : " ends") + " with a " +
                                 (blank == ' ' ? "space" : "tab") + ", which belongs to the name: " + outcome +
                                 ": remove the " + (blank == ' ' ? "space" : "tab"));
    } else if (!opened) {
        std::string message = "the mod " + quoted(name) + " loads nothing: " + quoted(path) + " " + what;
        if (report.showsNext() && plainlyMissing(path, opening)) message += missingModAdvice(name);
        finding = report.add(Rule::modMissing, line.number, 1, message);
    }
    if (!opened) {
        noteGeneratorListing(name, line.number, finding, false);
        return;
    }

    ModFileState state;
    state.mod = name;
    state.path = path;
    auto first = loadedAt.find(name);
    state.again = first != loadedAt.end();
    if (state.again)
        finding = report.add(Rule::modListedTwice, line.number, 1,
                             "the mod " + quoted(name) + " is listed again: " +
                                 (result.table.size() >= static_cast<size_t>(NODE_CAPACITY)
                                      ? "the registry is full, so it registers nothing more"
                                      : "its nodes are registered a second time"));
    const int firstId = static_cast<int>(result.table.size());
    ++result.loadedMods;
    checkModFile(state, opening.file.get());
    if (state.again && state.registered > 0) {
        // Built member by member: GCC 12 at -O3 warns falsely on the nested braces.
        Note listedFirst;
        listedFirst.location = {LIST_PATH, first->second, 1};
        listedFirst.message = "first listed here: lookups by name find the nodes of this listing, not ids " +
                        std::to_string(firstId) + " to " + std::to_string(firstId + state.registered - 1);
        addNote(finding, std::move(listedFirst));
    }
    if (!state.again && loadedAt.size() < static_cast<size_t>(NODE_CAPACITY)) loadedAt.emplace(name, line.number);
    noteGeneratorListing(name, line.number, finding, true);
}

void Checker::checkModFile(ModFileState& state, FILE* file) {
    FileFindings report(result, state.path);
    UnendedText unended = readModFile(file, [&](const ModFileLine& line) { checkModLine(report, state, line); });
    bool stopped = false;
    int cutShort = reportCutShort(report, file, state.lines + 1, stopped);
    if (state.again) {
        report.finish();
        return;
    }
    if (stopped) {
        generatorModEndFinding = state.mod == GENERATOR_MOD ? cutShort : -1;
        report.finish();
        return;
    }
    if (unended.length > 0 && state.mod == GENERATOR_MOD)
        meantNames.emplace_back(state.lines + 1, unended.start().substr(0, unended.start().find(' ')));
    if (unended.length > 0)
        report.add(Rule::unendedLine, state.lines + 1, 1,
                   "the last line " + quoted(unended.start()) + (unended.length > unended.start().size() ? "..." : "") +
                       " has no line feed at its end, so it registers nothing: end it with a line feed");
    else if (state.lines == 0) {
        const int empty = report.add(Rule::modEmpty, 1, 1,
                                     "the mod " + quoted(state.mod) + " registers nothing: " + quoted(state.path) +
                                         " is empty");
        if (state.mod == GENERATOR_MOD) generatorModEndFinding = empty;
    }
    report.finish();
}

void Checker::checkModLine(FileFindings& report, ModFileState& state, const ModFileLine& line) {
    state.lines = line.number;
    const std::string fullName = state.mod + ":" + std::string(line.name);
    const int id = static_cast<int>(result.table.size());
    if (id >= NODE_CAPACITY) {
        generatorModCut = generatorModCut || (state.mod == GENERATOR_MOD && !state.again);
        if (registryFullFinding < 0)
            registryFullFinding = report.addAlwaysShown(Rule::registryFull, line.number, 1,
                       "the registry is full (" + std::to_string(NODE_CAPACITY) +
                           " nodes, unknown included): this line and every later one of every mod register "
                           "nothing, and the programs log an ERROR line for each");
        return;
    }
    if (line.spaces > 0) state.nameLine = line.number;
    for (int i = 0; i < 3; ++i)
        if (line.converted[i]) state.colourLine[i] = line.number;
    result.table.push_back({fullName, {line.colour[0], line.colour[1], line.colour[2]}, state.path, line.number});
    ++state.registered;
    if (state.again) return;

    const std::string node = quoted(fullName) + " (id " + std::to_string(id) + ")";
    const bool ownName = line.length > 0 && line.spaces > 0;
    const std::string_view firstWord = ownName ? line.name : line.token;
    const int nameColumn = column(ownName ? line.nameColumn : 1);
    size_t tab, tabAt = 0;
    if ((tab = line.token.find('\t')) != std::string_view::npos)
        tabAt = line.tokenColumn + tab;
    else if (ownName && (tab = line.name.find('\t')) != std::string_view::npos)
        tabAt = line.nameColumn + tab;
    if (state.mod == GENERATOR_MOD) {
        std::string_view meant = tabAt > 0 ? line.token.substr(0, line.token.find('\t')) : line.name;
        if (startsWith(meant, BYTE_ORDER_MARK)) meant.remove_prefix(BYTE_ORDER_MARK.size());
        meantNames.emplace_back(line.number, std::string(meant));
    }
    // One cause, one finding: a line that one of these explains says nothing more.
    if (line.number == 1 && startsWith(firstWord, BYTE_ORDER_MARK)) {
        report.add(Rule::byteOrderMark, line.number, 1,
                   "the file begins with a byte order mark, which the programs read as part of the name: it registers " +
                       node + ": remove the byte order mark");
        return;
    }
    const bool hashComment = line.start[0] == '#' && (line.start[1] == ' ' || line.start[1] == '#' || line.length == 1);
    if (hashComment || (line.start[0] == '/' && line.start[1] == '/') || line.start[0] == ';') {
        report.add(Rule::commentLine, line.number, 1,
                   "mod files have no comments: this line registers " + node + " like any other: remove it");
        return;
    }
    if (tabAt > 0) {
        report.add(Rule::tabSeparator, line.number, column(tabAt),
                   "a tab does not separate a name from its colour: this line registers " + node +
                       " with the colour of the lines before it: put one space between name and colour");
        return;
    }

    if (line.length == 0) {
        report.add(Rule::emptyLine, line.number, 1,
                   "an empty line registers one more node anyway: " + node +
                       ", with the name and colour of the lines before it: remove the line");
    } else if (line.spaces == 0) {
        std::string message = "no space on this line, so it has no name of its own: it registers " + node +
                              (state.nameLine > 0 ? ", reusing the name of line " + std::to_string(state.nameLine)
                                                  : ", with the empty name, since no earlier line set one");
        report.add(Rule::noSpace, line.number, 1, message);
    } else if (line.name.empty()) {
        const bool twoSpaces = line.nameColumn > 1;
        report.add(Rule::emptyName, line.number, column(twoSpaces ? line.tokenColumn - 2 : 1),
                   "the name is empty (" +
                       std::string(twoSpaces ? "two spaces stand together" : "the line begins with a space") +
                       "): it registers " + node +
                       (twoSpaces ? ": put one space between name and colour" : ": remove the space"));
    } else if (line.token.empty()) {
        report.add(Rule::spaceAfterColour, line.number, column(line.tokenColumn - 1),
                   "a space after the colour: " + quoted(line.name) + " becomes the name, " + node +
                       ", and its colour is left as the lines before gave it: remove the space");
    }
    if (line.length > 0 && !(line.spaces > 0 && line.token.empty())) checkColour(report, state, line);
    if (line.longWord) {
        size_t at = line.token.size() == WORD_KEPT ? line.tokenColumn + WORD_KEPT
                    : ownName && line.name.size() == WORD_KEPT ? line.nameColumn + WORD_KEPT
                                                               : 1;
        report.add(Rule::longWord, line.number, column(at),
                   "a word longer than " + std::to_string(WORD_KEPT) + " bytes: only its first " +
                       std::to_string(WORD_KEPT) + " are kept");
    }
    if (!ownName) return;
    size_t control = 0;
    bool nonAscii = false;
    for (size_t i = 0; i < line.name.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(line.name[i]);
        if ((byte < 0x20 || byte == 0x7F) && control == 0) control = i + 1;
        nonAscii = nonAscii || byte >= 0x80;
    }
    if (control > 0)
        report.add(Rule::controlBytes, line.number, column(line.nameColumn + control - 1),
                   "the node name " + quoted(line.name) + " holds control bytes, which few tools show");
    else if (nonAscii)
        report.add(Rule::nonAsciiName, line.number, nameColumn,
                   "the node name " + quoted(line.name) + " holds non-ASCII bytes" +
                       (validUtf8(line.name) ? "" : " that are not UTF-8") +
                       ": it works, but only as long as every file keeps the same encoding");
    for (size_t earlier = 0; earlier + 1 < result.table.size(); ++earlier) {
        const TableEntry& entry = result.table[earlier];
        if (entry.name != fullName) continue;
        int finding = report.add(Rule::nodeDefinedTwice, line.number, nameColumn,
                                 quoted(fullName) + " is registered again (id " + std::to_string(id) +
                                     "): lookups by this name find id " + std::to_string(earlier) + ", not this one");
        Note registeredFirst;  // member by member, as above
        registeredFirst.location = {entry.path, entry.line, 1};
        registeredFirst.message = "first registered here (id " + std::to_string(earlier) + ")";
        addNote(finding, std::move(registeredFirst));
        break;
    }
}

// How each colour value comes out of a token that is not well formed.
std::string Checker::colourReading(const ModFileState& state, const ModFileLine& line) const {
    std::string reading;
    for (int i = 0; i < 3; ++i) {
        size_t start = 1 + 2 * static_cast<size_t>(i);
        std::string_view pair = start < line.token.size() ? line.token.substr(start, 2) : std::string_view();
        reading += i == 0 ? "" : ", ";
        reading += CHANNELS[i];
        if (line.converted[i]) {
            reading += " " + hexValue(line.colour[i]);
            if (pair.size() != 2 || !isHex(pair[0]) || !isHex(pair[1])) reading += " (from " + quoted(pair) + ")";
        } else if (state.colourLine[i] > 0 && state.colourLine[i] < line.number) {
            reading += " keeps " + hexValue(line.colour[i]) + " from line " + std::to_string(state.colourLine[i]);
        } else {
            reading += " keeps 00, since no earlier line set it";
        }
    }
    return reading;
}

// A colour is a marker and six hexadecimal digits; anything else is read
// pair by pair, and each value a pair does not convert keeps its last one.
void Checker::checkColour(FileFindings& report, const ModFileState& state, const ModFileLine& line) {
    const std::string_view token = line.token;
    if (token.size() >= 7 && allHex(token.substr(1, 6))) {
        std::string_view rest = token.substr(7);
        // The carriage return of a CR LF line end changes nothing.
        if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
        if (!rest.empty())
            report.add(Rule::textAfterColour, line.number, column(line.tokenColumn + 7),
                       "the text " + quoted(rest) + " after the colour is ignored: remove it");
        return;
    }
    std::string fix = sixDigitForm(token);
    report.add(Rule::badColour, line.number, column(line.tokenColumn),
               "the colour " + quoted(token) + " is not a marker and six hexadecimal digits: " +
                   colourReading(state, line) + (fix.empty() ? "" : ": write " + quoted(fix)));
}

int Checker::findingAt(const std::string& path, int line) const {
    for (size_t i = 0; i < result.findings.size(); ++i)
        if (result.findings[i].location.path == path && result.findings[i].location.line == line)
            return static_cast<int>(i);
    return -1;
}

void Checker::addNote(int finding, Note note) {
    if (finding >= 0) result.findings[finding].notes.push_back(std::move(note));
}

// The generator's nodes that no mod defines, told once, at their cause.
void Checker::checkGeneratorNodes(int listFinding) {
    std::vector<std::string> missing;
    for (const std::string& own : GENERATED) {
        const std::string full = GENERATOR_MOD + ":" + own;
        bool defined = false;
        for (const TableEntry& entry : result.table) defined = defined || entry.name == full;
        if (!defined) missing.push_back(own);
    }
    if (missing.empty()) return;
    auto fullNames = [](const std::vector<std::string>& owns) {
        std::vector<std::string> names;
        for (const std::string& own : owns) names.push_back(quoted(GENERATOR_MOD + ":" + own));
        return listed(names);
    };
    auto consequence = [&](const Location& at, const std::vector<std::string>& owns) {
        return Note{at, "so no mod defines " + fullNames(owns) +
                            ", which the world generator places: every such cell is drawn black"};
    };
    auto standalone = [&](const Location& at, const std::string& message) {
        FileFindings report(result, at.path);
        report.addAlwaysShown(Rule::generatorNodeMissing, at.line, at.column, message);
        report.finish();
    };
    const Location listStart{LIST_PATH, 1, 1};

    if (exactListing.line > 0 && exactListing.loaded) {
        // A node renamed or marked by mistake: its line is the cause.
        const std::string path = modPath(GENERATOR_MOD);
        std::vector<std::string> unexplained;
        std::vector<size_t> used;
        for (const std::string& own : missing) {
            size_t match = meantNames.size();
            bool exact = false;
            for (size_t i = 0; i < meantNames.size() && !exact; ++i) {
                const std::string& meant = meantNames[i].second;
                bool generated = false;
                for (const std::string& other : GENERATED) generated = generated || (meant == other && meant != own);
                bool taken = false;
                for (size_t u : used) taken = taken || u == i;
                if (generated || taken) continue;
                exact = meant == own;
                if (exact || (match == meantNames.size() &&
                              editDistance(meant, own, suggestionLimit(own)) <= suggestionLimit(own)))
                    match = i;
            }
            if (match == meantNames.size()) {
                unexplained.push_back(own);
                continue;
            }
            used.push_back(match);
            const int line = meantNames[match].first;
            const Location at{path, line, 1};
            // The name as written is right: what broke it was told at its line.
            const bool written = meantNames[match].second == own;
            int finding = written ? findingAt(path, line) : -1;
            if (finding >= 0)
                addNote(finding, consequence(at, {own}));
            else if (written)  // past the findings shown
                standalone(at, "this line does not define " + fullNames({own}) +
                                   " as it seems to, and no other line does: the world generator places it, so "
                                   "every such cell is drawn black");
            else
                standalone(at, "the line defines " + quoted(meantNames[match].second) +
                                   ", and no mod defines " + fullNames({own}) +
                                   ", which the world generator places: did you mean " + quoted(own) + "?");
        }
        // A mod that ends early, or that the full registry cut, lacks them for that reason.
        const int cause = generatorModCut ? registryFullFinding : generatorModEndFinding;
        if (!unexplained.empty() && cause >= 0)
            addNote(cause, consequence(result.findings[cause].location, unexplained));
        else if (!unexplained.empty())
            standalone({LIST_PATH, exactListing.line, 1},
                       "the mod " + quoted(GENERATOR_MOD) + " defines no " + fullNames(unexplained) +
                           ", which the world generator places: every such cell is drawn black and logged as a "
                           "warning once per cell");
        return;
    }
    const GeneratorListing& cause = exactListing.line > 0 ? exactListing : nearListing;
    int finding = cause.line > 0 ? cause.finding : listFinding;
    if (finding >= 0) {
        const Location& at = result.findings[finding].location;
        addNote(finding, consequence(at, missing));
    } else if (cause.line > 0 && cause.loaded) {
        std::string cleaned = cleanedModName(cause.name);
        std::string advice = cleaned == GENERATOR_MOD && cause.name != cleaned
                                 ? ": rename " + quoted(modPath(cause.name)) + " to " + quoted(modPath(GENERATOR_MOD)) +
                                       " and list " + quoted(GENERATOR_MOD)
                                 : ": did you mean " + quoted(GENERATOR_MOD) + "?";
        standalone({LIST_PATH, cause.line, 1},
                   "the world generator places " + fullNames(missing) + ", but this line loads the mod " +
                       quoted(cause.name) + ", whose nodes are named " + quoted(cause.name + ":...") + advice);
    } else {
        standalone(cause.line > 0 ? Location{LIST_PATH, cause.line, 1} : listStart,
                   "no mod defines " + fullNames(missing) +
                       ", which the world generator places: every such cell is drawn black; list the mod " +
                       quoted(GENERATOR_MOD) + " in game/mods");
    }
}

}  // namespace

CheckResult checkGameFolder() { return Checker().run(); }
