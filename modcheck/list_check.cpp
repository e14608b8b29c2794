#include "list_check.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "input.h"
#include "links.h"
#include "mods.h"
#include "node.h"
#include "text.h"

namespace {

const char* const LIST_PATH = MOD_LIST_PATH;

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
    // A loop and a chain that is only longer than the system follows fail alike.
    if (opening.error == ELOOP) return "is " + tooManyLinksWords(path);
    return std::string("cannot be read (") + strerror(opening.error) + ")";
}

bool plainlyMissing(const std::string& path, const InputOpening& opening) {
    struct stat status;
    return opening.kind == InputKind::Unopened && opening.error == ENOENT && lstat(path.c_str(), &status) != 0;
}

}  // namespace

void ModListChecker::run() {
    InputOpening list = openInputQuietly(LIST_PATH);
    int listFinding = -1;
    FileFindings report(result, LIST_PATH);
    if (list.file == nullptr) {
        listFinding = report.add(Rule::listUnreadable, 1, 1,
                                 std::string(LIST_PATH) + " " + notAFile(LIST_PATH, list) + ": no mod is loaded");
    } else {
        UnendedText unended = readModList(list.file.get(), [&](const ModListLine& line) { checkLine(report, line); });
        bool stopped = false;
        int cutShort = reportCutShort(report, unended.readError, result.listedMods + 1, stopped);
        if (stopped) {
            placed.listed(GENERATOR_MOD, result.listedMods + 1, cutShort, false);
        } else if (unended.length > 0) {
            std::string name(unended.start().substr(0, MOD_NAME_LIMIT));
            int line = result.listedMods + 1;
            int finding = report.add(Rule::unendedLine, line, 1,
                                     "the last line has no line feed at its end, so the mod " + quoted(name) +
                                         " it names is not loaded: end the line with a line feed");
            placed.listed(name, line, finding, false);
        }
    }
    suggestions.tell(result);
    placed.checkGeneratorNodes(listFinding);
    placed.noteUnplacedMods(report);
    report.finish();
}

void ModListChecker::checkLine(FileFindings& report, const ModListLine& line) {
    ++result.listedMods;
    const std::string name(line.name);
    if (const char* refusal = modNameRefusal(line)) {
        std::string shown = line.tooLong ? quoted(name) + "..." : quoted(name);
        size_t slash = name.find('/');
        int at = line.tooLong ? column(MOD_NAME_LIMIT + 1) : slash != std::string::npos ? column(slash + 1) : 1;
        int finding = report.add(Rule::modNameRefused, line.number, at,
                                 "the mod name " + shown + " is skipped, so nothing is loaded: " + refusal);
        placed.listed(name, line.number, finding, false);
        return;
    }
    if (name.empty()) {
        report.add(Rule::listEmptyLine, line.number, 1, "an empty line names no mod and loads nothing: remove it");
        return;
    }
    InputOpening opening = openInputQuietly(modPath(name));
    const int finding = checkName(report, line, opening);
    if (opening.file == nullptr)
        placed.listed(name, line.number, finding, false);
    else
        loadMod(report, line, finding, opening.file.get());
}

int ModListChecker::checkName(FileFindings& report, const ModListLine& line, const InputOpening& opening) {
    const std::string name(line.name);
    // What may stick to a name by mistake: the file sought has it too.
    const bool mark = startsWith(name, BYTE_ORDER_MARK);
    const bool carriageReturn = name.back() == '\r';
    const std::string_view bare = std::string_view(name).substr(0, name.size() - (carriageReturn ? 1 : 0));
    const bool leading = !bare.empty() && (bare.front() == ' ' || bare.front() == '\t');
    const bool trailing = !bare.empty() && (bare.back() == ' ' || bare.back() == '\t');
    const size_t control = firstControlByte(bare);
    const std::string path = modPath(name);
    const bool opened = opening.file != nullptr;
    // Only a finding that is shown needs the look at what stands there.
    const std::string what = !opened && report.showsNext() ? notAFile(path, opening) : "";
    const std::string outcome = opened ? "the programs read " + quoted(path) +
                                             ", which exists, but the name breaks "
                                             "when the list is saved again"
                                       : "the mod loads nothing: " + quoted(path) + " " + what;
    const Severity severity = opened ? Severity::warning : Severity::error;
    if (carriageReturn)
        return report.add(Rule::modNameCrlf, severity, line.number, column(name.size()),
                          "the mod name " + quoted(name) +
                              " ends in a carriage return (game/mods has CR LF line ends): " + outcome +
                              ": save game/mods with LF line ends");
    if (mark)
        return report.add(Rule::byteOrderMark, severity, line.number, 1,
                          "game/mods begins with a byte order mark, which belongs to the mod name " + quoted(name) +
                              ": " + outcome + ": remove the byte order mark");
    if (leading || trailing) {
        const char blank = leading ? bare.front() : bare.back();
        return report.add(Rule::modNameBlank, severity, line.number, leading ? 1 : column(bare.size()),
                          "the mod name " + quoted(name) + (leading ? " begins" : " ends") + " with a " +
                              (blank == ' ' ? "space" : "tab") + ", which belongs to the name: " + outcome +
                              ": remove the " + (blank == ' ' ? "space" : "tab"));
    }
    if (control > 0)
        return report.add(Rule::modNameControlBytes, severity, line.number, column(control),
                          "the mod name " + quoted(name) + " holds control bytes, which few tools show: " +
                              (opened ? "the programs read " + quoted(path) +
                                            ", but its name is easily taken "
                                            "for another"
                                      : outcome) +
                              ": rename the mod without them");
    if (opened) return -1;
    const int finding = report.add(Rule::modMissing, line.number, 1,
                                   "the mod " + quoted(name) + " loads nothing: " + quoted(path) + " " + what);
    if (finding >= 0 && plainlyMissing(path, opening)) suggestions.want(finding, name);
    return finding;
}

void ModListChecker::loadMod(FileFindings& report, const ModListLine& line, int finding, FILE* file) {
    ModFileState state;
    state.mod = std::string(line.name);
    state.path = modPath(state.mod);
    auto first = loadedAt.find(state.mod);
    state.again = first != loadedAt.end();
    if (state.again)
        finding = report.add(Rule::modListedTwice, line.number, 1,
                             "the mod " + quoted(state.mod) + " is listed again: " +
                                 (registry.full() ? "the registry is full, so it registers nothing more"
                                                  : "its nodes are registered a second time"));
    const int firstId = registry.nextId();
    ++result.loadedMods;
    files.check(state, file);
    if (state.again && state.registered > 0) {
        // Built member by member: GCC 12 at -O3 warns falsely on the nested braces.
        Note listedFirst;
        listedFirst.location = {LIST_PATH, first->second, 1};
        listedFirst.message = "first listed here: lookups by name find the nodes of this listing, not ids " +
                              std::to_string(firstId) + " to " + std::to_string(firstId + state.registered - 1);
        addNote(result, finding, std::move(listedFirst));
    }
    if (!state.again) {
        placed.registered(state.mod, line.number, state.registered);
        if (loadedAt.size() < static_cast<size_t>(NODE_CAPACITY)) loadedAt.emplace(state.mod, line.number);
    }
    placed.listed(state.mod, line.number, finding, true);
}
