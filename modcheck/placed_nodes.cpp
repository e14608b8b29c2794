/*
 * Works out which nodes of the world generator no mod defines and ties each gap to a mistake seen
 * while reading. The calls made during reading only store listings, meant names and finding
 * numbers; checkGeneratorNodes compares them with result.table, so it has to run once the table is
 * complete. If the generator's mod was loaded under its exact name, the cause is sought in that
 * mod's lines, otherwise in the mod list. A gap becomes a note on a finding already there, or a
 * finding of its own. Stored finding numbers index result.findings and must still be valid then.
 */
#include "placed_nodes.h"

#include <sys/stat.h>

#include "generated_nodes.h"
#include "modlist.h"
#include "mods.h"
#include "text.h"

// Must stay above GENERATED, whose initializer uses it: within one source file such objects are
// initialized in order of definition.
const std::string GENERATOR_MOD = generated::MOD;

namespace {

// The own names of the generator's nodes: "air" for "fernwickvale:air".
std::vector<std::string> generatedOwnNames() {
    std::vector<std::string> names;
    // The + 1 skips the colon: "fernwickvale" has 12 characters, so the own name starts at index
    // 13. A full name shorter than that would make substr throw during start-up.
    for (const char* full : generated::ALL) names.push_back(std::string(full).substr(GENERATOR_MOD.size() + 1));
    return names;
}
const std::vector<std::string> GENERATED = generatedOwnNames();

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

// "fernwickvale:air", ... quoted and listed.
std::string fullNames(const std::vector<std::string>& owns) {
    std::vector<std::string> names;
    for (const std::string& own : owns) names.push_back(quoted(GENERATOR_MOD + ":" + own));
    return listed(names);
}

Note consequence(const Location& at, const std::vector<std::string>& owns) {
    return Note{at, "so no mod defines " + fullNames(owns) +
                        ", which the world generator places: every such cell is drawn black"};
}

// The mod name with what commonly sticks to it by mistake taken away: a byte
// order mark, blanks, a carriage return, an extension.
std::string cleanedModName(std::string_view name) {
    // The mark goes first, because blanks after it are at the front only once it is gone. The
    // extension goes last: " fernwickvale.txt" and a carriage return end as "fernwickvale".
    if (startsWith(name, BYTE_ORDER_MARK)) name.remove_prefix(BYTE_ORDER_MARK.size());
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    size_t dot = name.rfind('.');
    // Cuts at the last dot only, so "a.b.c" gives "a.b"; a name whose one dot comes first stays
    // whole.
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

// Whether a listed name looks meant for the generator's mod.
bool meantForGenerator(std::string_view name) {
    // The cleaned name catches additions too long for the edit distance, which is measured on the
    // name as listed.
    return cleanedModName(name) == GENERATOR_MOD ||
           editDistance(name, GENERATOR_MOD, suggestionLimit(GENERATOR_MOD)) <= suggestionLimit(GENERATOR_MOD);
}

}  // namespace

// The exact name and lookalikes have separate slots, so an earlier lookalike does not hide the
// real listing. The first in each slot stays; line > 0 marks it as taken, so lines must count from
// 1.
void PlacedNodes::listed(std::string_view name, int line, int finding, bool loaded) {
    Listing& listing = name == GENERATOR_MOD ? exactListing : nearListing;
    if (listing.line > 0 || !meantForGenerator(name)) return;
    listing.line = line;
    listing.finding = finding;
    listing.loaded = loaded;
    listing.name = std::string(name);
}

// Lookalikes of the generator's mod are left out, as checkGeneratorNodes may tell of them as a
// misspelt listing.
void PlacedNodes::registered(const std::string& mod, int line, int nodes) {
    if (nodes > 0 && !meantForGenerator(mod)) others.push_back({mod, line, nodes});
}

void PlacedNodes::meantName(int line, std::string name, int column) {
    meantNames.push_back({line, column, std::move(name)});
}

// The flag is kept apart from the number so that a cut takes precedence over an early end even
// when its finding is -1.
void PlacedNodes::cutByFullRegistry(int registryFullFinding) {
    modCut = true;
    cutFinding = registryFullFinding;
}

void PlacedNodes::endedEarly(int finding) { endFinding = finding; }

void PlacedNodes::tellAlone(const Location& at, const std::string& message, const Fix* fix) {
    FileFindings report(result, at.path);
    const int finding = report.addAlwaysShown(Rule::generatorNodeMissing, at.line, at.column, message);
    if (fix != nullptr) addFix(result, finding, *fix);
    report.finish();
}

void PlacedNodes::checkGeneratorNodes(int listFinding) {
    std::vector<std::string> missing;
    for (const std::string& own : GENERATED) {
        const std::string full = GENERATOR_MOD + ":" + own;
        bool defined = false;
        for (const TableEntry& entry : result.table) defined = defined || entry.name == full;
        if (!defined) missing.push_back(own);
    }
    if (missing.empty()) return;
    if (exactListing.line > 0 && exactListing.loaded) {
        checkRenamedNodes(missing);
        return;
    }
    // An exact listing that was not loaded still comes before a lookalike that was.
    const Listing& cause = exactListing.line > 0 ? exactListing : nearListing;
    int finding = cause.line > 0 ? cause.finding : listFinding;
    if (finding >= 0) {
        addNote(result, finding, consequence(result.findings[finding].location, missing));
    } else if (cause.line > 0 && cause.loaded) {
        std::string cleaned = cleanedModName(cause.name);
        // The edit runs to column 1 of the next line and so takes the old line end with it; the
        // new text brings its own.
        Fix fix;
        // The listing's whole line: its name may hold NUL bytes that the reader dropped.
        fix.edits.push_back({MOD_LIST_PATH, {cause.line, 1}, {cause.line + 1, 1}, GENERATOR_MOD + "\n"});
        // Only lstat's return value counts. It does not follow links, so a dangling link at the
        // new name also withholds the fix.
        struct stat status;
        // When only stuck-on characters differ, the loaded file carries them in its name too, so
        // correcting the list alone would point to another path. A misspelling gets the list edit
        // alone.
        const bool renamed = cleaned == GENERATOR_MOD && cause.name != cleaned;
        if (renamed) {
            fix.renameFrom = modPath(cause.name);
            fix.renameTo = modPath(GENERATOR_MOD);
            fix.description = "rename " + quoted(fix.renameFrom) + " to " + quoted(fix.renameTo) + " and list " +
                              quoted(GENERATOR_MOD);
        } else {
            fix.description = "did you mean " + quoted(GENERATOR_MOD) + "?";
        }
        // A file of the generator's mod that stands unlisted is not replaced.
        const bool offered = !renamed || lstat(fix.renameTo.c_str(), &status) != 0;
        tellAlone({MOD_LIST_PATH, cause.line, 1},
                  "the world generator places " + fullNames(missing) + ", but this line loads the mod " +
                      quoted(cause.name) + ", whose nodes are named " + quoted(cause.name + ":...") + ": " +
                      fix.description,
                  offered ? &fix : nullptr);
    } else {
        tellAlone(cause.line > 0 ? Location{MOD_LIST_PATH, cause.line, 1} : Location{MOD_LIST_PATH, 1, 1},
                  "no mod defines " + fullNames(missing) +
                      ", which the world generator places: every such cell is drawn black; list the mod " +
                      quoted(GENERATOR_MOD) + " in game/mods");
    }
}

// The generator's mod is loaded, yet nodes are missing: a node renamed or
// marked by mistake has its line as the cause.
void PlacedNodes::checkRenamedNodes(const std::vector<std::string>& missing) {
    // Called only with the exact listing loaded, so exactListing.line is a real line for the last
    // message below.
    const std::string path = modPath(GENERATOR_MOD);
    std::vector<std::string> unexplained;
    std::vector<size_t> used;
    for (const std::string& own : missing) {
        // The size of meantNames stands for no match.
        size_t match = meantNames.size();
        bool exact = false;
        for (size_t i = 0; i < meantNames.size() && !exact; ++i) {
            const std::string& meant = meantNames[i].name;
            bool generated = false;
            // A line that spells another of the generator's nodes is not taken as a misspelling of
            // this one, so a near match cannot use up another node's exact line.
            for (const std::string& other : GENERATED) generated = generated || (meant == other && meant != own);
            bool taken = false;
            for (size_t u : used) taken = taken || u == i;
            if (generated || taken) continue;
            // An exact name ends the search and replaces a near one found earlier; among near
            // names the first stays. For a missing "air", lines meaning "aire" and then "air" give
            // the second.
            exact = meant == own;
            if (exact ||
                (match == meantNames.size() && editDistance(meant, own, suggestionLimit(own)) <= suggestionLimit(own)))
                match = i;
        }
        if (match == meantNames.size()) {
            unexplained.push_back(own);
            continue;
        }
        // One line explains at most one missing node; a later node has to find another.
        used.push_back(match);
        const Meant& meant = meantNames[match];
        const int line = meant.line;
        const Location at{path, line, 1};
        // The name as written is right: what broke it was told at its line.
        const bool written = meant.name == own;
        // A finding on the line is looked up only if the name is spelt right; a misspelt name goes
        // on to the suggestion below.
        int finding = written ? findingAt(result, path, line) : -1;
        if (finding >= 0)
            addNote(result, finding, consequence(at, {own}));
        else if (written)  // past the findings shown
            tellAlone(at, "this line does not define " + fullNames({own}) +
                              " as it seems to, and no other line does: the world generator places it, so "
                              "every such cell is drawn black");
        else {
            // Without a known column the message still suggests the name, but no fix is attached.
            // Otherwise the end is the column just past the name: "aire" at column 5 is replaced
            // from 5 to 9.
            Fix fix;
            fix.description = "did you mean " + quoted(own) + "?";
            if (meant.column > 0)
                fix.edits.push_back(replacement(path, line, meant.column,
                                                column(static_cast<size_t>(meant.column) + meant.name.size()), own));
            tellAlone(at,
                      "the line defines " + quoted(meant.name) + ", and no mod defines " + fullNames({own}) +
                          ", which the world generator places: " + fix.description,
                      fix.edits.empty() ? nullptr : &fix);
        }
    }
    // A mod that ends early, or that the full registry cut, lacks them for that reason.
    const int cause = modCut ? cutFinding : endFinding;
    // All nodes without a matching line share one note or finding, since they share one cause.
    if (!unexplained.empty() && cause >= 0)
        addNote(result, cause, consequence(result.findings[cause].location, unexplained));
    else if (!unexplained.empty())
        tellAlone({MOD_LIST_PATH, exactListing.line, 1},
                  "the mod " + quoted(GENERATOR_MOD) + " defines no " + fullNames(unexplained) +
                      ", which the world generator places: every such cell is drawn black and logged as a "
                      "warning once per cell");
}

// The mods come in the order they were registered, each with at least one node, so the wording
// needs just singular and plural.
void PlacedNodes::noteUnplacedMods(FileFindings& list) {
    const std::string placed = fullNames(GENERATED);
    for (const Registered& mod : others)
        list.add(
            Rule::nodesNotPlaced, mod.line, 1,
            (mod.nodes == 1 ? "the node of the mod " + quoted(mod.mod) + " is"
                            : "the " + std::to_string(mod.nodes) + " nodes of the mod " + quoted(mod.mod) + " are") +
                " registered, but the world generator places only " + placed + ": no world shows " +
                (mod.nodes == 1 ? "it" : "them"));
}
