/*
 * Walks the mod list line by line and turns each name that will not load, or that carries stray
 * bytes, into a finding, with a fix where one is certain enough. For each ended line, checkLine
 * refuses bad names, opens the mod's file, lets checkName judge the name and hands an opened file
 * to loadMod. The registry, the placed nodes and the suggestions gather state over the whole list,
 * so run asks them for their findings only after the last line. Reading goes through open, so an
 * editor's unsaved text is checked in place of the file.
 */
#include "list_check.h"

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
    if (opening.kind == InputKind::Directory) return std::string("is ") + kindWords(opening.kind);
    if (isRefused(opening.kind))
        return std::string("is ") + kindWords(opening.kind) + ", which the programs refuse to read";
    struct stat status;
    // ENOENT also comes from a link whose target is gone. lstat looks at the link itself and so
    // tells the two cases apart.
    if (opening.error == ENOENT && lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        std::string target;
        (void)readLinkText(path, target);
        return "is a link to " + quoted(target) + ", which does not exist";
    }
    if (opening.error == ENOENT) return "does not exist";
    // A loop and a chain that is only longer than the system follows fail alike.
    if (opening.error == ELOOP) return "is " + tooManyLinksWords(path);
    return std::string("cannot be read (") + strerror(opening.error) + ")";
}

// The bytes from..to of a listed name replaced by text. The reader drops NUL
// bytes from names, so on a line that holds them the name's columns do not
// say where its bytes are: there the whole line is written anew.
Fix nameFix(const ModListLine& line, size_t from, size_t to, const std::string& text, std::string description) {
    Fix fix;
    fix.description = std::move(description);
    if (line.length == line.name.size()) {
        // The offsets count from 0 with to left out, while columns count from 1. Taking the one
        // blank off " abc" is from 0 to 1, which gives columns 1 to 2.
        fix.edits.push_back(replacement(LIST_PATH, line.number, column(from + 1), column(to + 1), text));
    } else {
        std::string name(line.name);
        name.replace(from, to - from, text);
        // The range ends at the start of the next line and so takes the line feed too, which is
        // why one is put back after the name.
        fix.edits.push_back({LIST_PATH, {line.number, 1}, {line.number + 1, 1}, name + "\n"});
    }
    return fix;
}

Fix lineRemoved(int line, std::string description) {
    Fix fix;
    fix.description = std::move(description);
    fix.edits.push_back(lineRemoval(LIST_PATH, line));
    return fix;
}

// True only when nothing at all stands at the path. A link without a target also fails with
// ENOENT, but there lstat succeeds, and a similar name would be the wrong advice.
bool plainlyMissing(const std::string& path, const InputOpening& opening) {
    struct stat status;
    return opening.kind == InputKind::Unopened && opening.error == ENOENT && lstat(path.c_str(), &status) != 0;
}

}  // namespace

InputOpening ModListChecker::open(const std::string& path) const {
    const std::string* text = openText ? openText(path) : nullptr;
    if (text == nullptr) return openInputQuietly(path);
    // The stream reads straight from the memory of the open text, so that text must stay in place
    // and unchanged while the opening is in use. Mode "r" does not write, so the const_cast
    // changes nothing.
    InputOpening opening;
    // Read as a file is read: fmemopen takes an empty text too.
    opening.file.reset(fmemopen(const_cast<char*>(text->data()), text->size(), "r"));
    opening.kind = opening.file ? InputKind::RegularFile : InputKind::Unopened;
    opening.error = opening.file ? 0 : errno;
    return opening;
}

void ModListChecker::run() {
    InputOpening list = open(LIST_PATH);
    // Stays -1 when the list opens. Otherwise it lets checkGeneratorNodes know which finding
    // already tells that no mod was loaded.
    int listFinding = -1;
    FileFindings report(result, LIST_PATH);
    if (list.file == nullptr) {
        listFinding = report.add(Rule::listUnreadable, 1, 1,
                                 std::string(LIST_PATH) + " " + notAFile(LIST_PATH, list) + ": no mod is loaded");
    } else {
        // checkLine adds one to listedMods for each line it gets, whether the name is good or not.
        // Afterwards listedMods + 1 is therefore the number of the line where reading ended.
        UnendedText unended = readModList(list.file.get(), [&](const ModListLine& line) { checkLine(report, line); });
        bool stopped = false;
        int cutShort = reportCutShort(report, unended.readError, result.listedMods + 1, stopped);
        if (stopped) {
            placed.listed(GENERATOR_MOD, result.listedMods + 1, cutShort, false);
        } else if (unended.length > 0) {
            std::string name(unended.start().substr(0, MOD_NAME_LIMIT));
            int line = result.listedMods + 1;
            Fix fix;
            fix.description = "end the line with a line feed";
            const Position end{line, column(unended.length + 1)};
            fix.edits.push_back({LIST_PATH, end, end, "\n"});
            int finding = report.add(Rule::unendedLine, line, 1,
                                     "the last line has no line feed at its end, so the mod " + quoted(name) +
                                         " it names is not loaded: " + fix.description);
            addFix(result, finding, fix);
            placed.listed(name, line, finding, false);
        }
    }
    // These steps need the whole list: only now are all names known, and only now is it settled
    // whether the registry filled up. Fixes are withdrawn after the last line because a finding
    // from an early line can be affected by a registry that fills later.
    suggestions.tell(result);
    if (registry.full()) withdrawLineRemovals();
    placed.checkGeneratorNodes(listFinding);
    placed.noteUnplacedMods(report);
    report.finish();
}

// Past a full registry, a line that registers nodes and goes lets a later
// line in, whose findings were never looked for: its removal is no longer
// certain to add none.
void ModListChecker::withdrawLineRemovals() {
    // The findings stay and lose only their fix. listEmptyLine is not among these rules, since an
    // empty line of the list registers no nodes and taking it out lets nothing new in.
    for (Finding& finding : result.findings)
        if (finding.rule == Rule::emptyLine || finding.rule == Rule::commentLine ||
            finding.rule == Rule::modListedTwice)
            finding.fix.reset();
}

void ModListChecker::checkLine(FileFindings& report, const ModListLine& line) {
    ++result.listedMods;
    const std::string name(line.name);
    if (const char* refusal = modNameRefusal(line)) {
        std::string shown = line.tooLong ? quoted(name) + "..." : quoted(name);
        size_t slash = name.find('/');
        // The column points at what is wrong: the first byte past the limit, or else the slash.
        // For ab/c the slash is at offset 2, so column 3 is shown. Other refusals point at the
        // start of the name.
        int at = line.tooLong ? column(MOD_NAME_LIMIT + 1) : slash != std::string::npos ? column(slash + 1) : 1;
        int finding = report.add(Rule::modNameRefused, line.number, at,
                                 "the mod name " + shown + " is skipped, so nothing is loaded: " + refusal);
        placed.listed(name, line.number, finding, false);
        return;
    }
    // This has to come before checkName, which calls name.back() and so needs a name of at least
    // one byte.
    if (name.empty()) {
        Fix fix = lineRemoved(line.number, "remove it");
        addFix(result,
               report.add(Rule::listEmptyLine, line.number, 1,
                          "an empty line names no mod and loads nothing: " + fix.description),
               fix);
        return;
    }
    // The opening owns the stream, so it has to live until loadMod has read the file.
    InputOpening opening = open(modPath(name));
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
    const size_t markSize = mark ? BYTE_ORDER_MARK.size() : 0;
    const bool carriageReturn = name.back() == '\r';
    // The name without the mark and the final carriage return, so that blanks beside them are
    // still seen at its ends. Offsets into it need markSize added to become offsets into the line.
    const std::string_view bare =
        std::string_view(name).substr(markSize, name.size() - markSize - (carriageReturn ? 1 : 0));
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
    // A name whose file opens does load its mod, so its stray bytes are only a warning.
    const Severity severity = opened ? Severity::warning : Severity::error;
    // A byte order mark is a finding of its own, whatever else the name holds.
    int first = -1;
    if (mark) {
        Fix fix = nameFix(line, 0, markSize, "", "remove the byte order mark");
        first = report.add(Rule::byteOrderMark, severity, line.number, 1,
                           "game/mods begins with a byte order mark, which belongs to the mod name " + quoted(name) +
                               ": " + outcome + ": " + fix.description);
        addFix(result, first, fix);
    }
    // With a mark present its finding stands for the line, even when a second one is added after
    // it.
    auto told = [&first](int finding) { return first >= 0 ? first : finding; };
    if (carriageReturn) {
        Fix fix = nameFix(line, name.size() - 1, name.size(), "", "save game/mods with LF line ends");
        const int finding = report.add(Rule::modNameCrlf, severity, line.number, column(name.size()),
                                       "the mod name " + quoted(name) +
                                           " ends in a carriage return (game/mods has CR LF line ends): " + outcome +
                                           ": " + fix.description);
        addFix(result, finding, fix);
        return told(finding);
    }
    if (leading || trailing) {
        const char blank = leading ? bare.front() : bare.back();
        const size_t at = leading ? markSize : markSize + bare.size() - 1;
        // The fix takes every blank at that end, so that none is left there to tell.
        const size_t kept = leading ? bare.find_first_not_of(" \t") : bare.find_last_not_of(" \t");
        // For "abc  " the last byte kept is at 2, so from is 3 and to is 5, while the finding
        // points at column 5. For "  abc" the range is 0 to 2. A name of blanks alone counts as
        // leading, and its whole length goes. When both ends have blanks, only the leading ones
        // are taken in this pass.
        const size_t from = leading ? markSize : kept == std::string_view::npos ? markSize : markSize + kept + 1;
        const size_t to = leading ? markSize + (kept == std::string_view::npos ? bare.size() : kept) : at + 1;
        Fix fix = nameFix(line, from, to, "", std::string("remove the ") + (blank == ' ' ? "space" : "tab"));
        const int finding = report.add(Rule::modNameBlank, severity, line.number, column(at + 1),
                                       "the mod name " + quoted(name) + (leading ? " begins" : " ends") + " with a " +
                                           (blank == ' ' ? "space" : "tab") +
                                           ", which belongs to the name: " + outcome + ": " + fix.description);
        addFix(result, finding, fix);
        return told(finding);
    }
    // control is used as a place counted from 1, with 0 for none, so it becomes a column without
    // adding one. No edit is attached, because the mod itself has to be renamed along with its
    // line.
    if (control > 0)
        return told(report.add(Rule::modNameControlBytes, severity, line.number, column(markSize + control),
                               "the mod name " + quoted(name) + " holds control bytes, which few tools show: " +
                                   (opened ? "the programs read " + quoted(path) +
                                                 ", but its name is easily taken "
                                                 "for another"
                                           : outcome) +
                                   ": rename the mod without them"));
    // The mark's finding already tells through outcome that the file did not open, so a second
    // finding for the missing mod would repeat it.
    if (opened || mark) return first;
    const int finding = report.add(Rule::modMissing, line.number, 1,
                                   "the mod " + quoted(name) + " loads nothing: " + quoted(path) + " " + what);
    // A finding that is not shown is -1 and has nothing to carry a suggestion. The suggestion
    // itself waits until run calls tell.
    if (finding >= 0 && plainlyMissing(path, opening)) suggestions.want(finding, line);
    return finding;
}

void ModListChecker::loadMod(FileFindings& report, const ModListLine& line, int finding, FILE* file) {
    ModFileState state;
    state.mod = std::string(line.name);
    state.path = modPath(state.mod);
    auto first = loadedAt.find(state.mod);
    state.again = first != loadedAt.end();
    if (state.again) {
        // This takes the place of whatever finding checkName gave, so the notes made later about
        // this mod point at the repeated listing.
        finding = report.add(Rule::modListedTwice, line.number, 1,
                             "the mod " + quoted(state.mod) + " is listed again: " +
                                 (registry.full() ? "the registry is full, so it registers nothing more"
                                                  : "its nodes are registered a second time"));
        addFix(result, finding, lineRemoved(line.number, "remove the line"));
    }
    // Taken before files.check, which registers the file's nodes and so moves the next id on.
    const int firstId = registry.nextId();
    ++result.loadedMods;
    files.check(state, file);
    if (state.again && state.registered > 0) {
        // Built member by member: GCC 12 at -O3 warns falsely on the nested braces.
        Note listedFirst;
        listedFirst.location = {LIST_PATH, first->second, 1};
        // The range includes both ends: with firstId 10 and 3 nodes registered, it reads ids 10 to
        // 12.
        listedFirst.message = "first listed here: lookups by name find the nodes of this listing, not ids " +
                              std::to_string(firstId) + " to " + std::to_string(firstId + state.registered - 1);
        addNote(result, finding, std::move(listedFirst));
    }
    if (!state.again) {
        placed.registered(state.mod, line.number, state.registered);
        // The bound keeps a huge list from growing the map without end. A mod first read beyond it
        // is not remembered, so listing it again is not noticed.
        if (loadedAt.size() < static_cast<size_t>(NODE_CAPACITY)) loadedAt.emplace(state.mod, line.number);
    }
    placed.listed(state.mod, line.number, finding, true);
}
