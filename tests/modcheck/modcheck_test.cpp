// The mod checker run as a program on broken and clean game folders.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "bundled_mod.h"
#include "lines.h"
#include "numbered_nodes.h"
#include "odd_files.h"
#include "process.h"
#include "scratch.h"
#include "system_calls.h"

namespace {

// Runs the checker as a separate process on small game folders built in scratch directories, and
// judges it by its exit status, its printed text, its SARIF log and the bytes it leaves on disk.
// The broken folders are rows of tables: one driver writes each folder, checks the text output,
// compares the SARIF log with that text, and then has the safe fixes made and compared with the
// diff and with the fixes in the log. The fixing comes last because it changes the folder that the
// other steps read. The remaining tests build their own folders for options, colour, memory, odd
// files, failed writes and the documentation. Nothing is shared between cases but the constants
// here, since each case gets a fresh scratch directory.
const std::string MODCHECK = MODCHECK_PATH;
const std::string BUNDLED_MOD = bundledMod();
// The bundled mod after its first line, the air's.
const std::string AFTER_AIR = BUNDLED_MOD.substr(BUNDLED_MOD.find('\n') + 1);
// Cases that break the air line put this back in, so that only the intended part is wrong. Their
// columns count on its seven characters: in "aier " plus this plus ";sky" the colour fills columns
// 6 to 12 and the ignored text starts at column 13.
const std::string AIR_COLOUR = bundledColourToken("air");
// Where each case's game folder lies, seen from where the checker starts.
const std::string FOLDER = "cases/x";

// The checker started in the scratch directory on its game folder.
Outcome check(const Scratch& scratch, std::vector<std::string> options = {},
              std::vector<std::string> environment = {}) {
    // Colour depends on the environment: only what a case sets counts.
    std::vector<std::string> argv = {"env", "-u", "COLORTERM", "-u", "NO_COLOR"};
    // env takes its options first, then assignments, then the command. Put here, after the -u
    // options, a case's COLORTERM=truecolor sets again what was just unset; placed before them,
    // the -u words would no longer be read as options.
    argv.insert(argv.end(), environment.begin(), environment.end());
    // A checker that waited on a FIFO would be ended by the bound and fail.
    for (const char* word : {"timeout", "-s", "KILL", "60"}) argv.push_back(word);
    argv.push_back(MODCHECK);
    // The options go before the folder, and a plain word among them reaches the checker as one
    // more folder: the case that passes "cases" this way ends in status 2 for two folders.
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(FOLDER);
    // The working directory is the scratch directory and FOLDER is relative, so paths in the
    // output begin with cases/x/ whatever the scratch directory is called. The expected texts can
    // therefore be written out in full.
    return run(argv, scratch.path());
}

// A finding's own line ends in its rule; the notes under it do not.
bool isFinding(const std::string& line) {
    // The size test comes first because back() may not be called on an empty line. The bracket
    // must be the very last byte, so this works on uncoloured output. Both conditions are needed:
    // a note such as "first listed here" holds ": note: " but no rule, and is not counted.
    return line.size() > 1 && line.back() == ']' &&
           (line.find(": error: ") != std::string::npos || line.find(": warning: ") != std::string::npos ||
            line.find(": note: ") != std::string::npos);
}

// The line that starts with words[0] and holds the other words, or "".
std::string lineWith(const std::string& output, const std::vector<std::string>& words) {
    // Needs at least one word. The first line that fits wins, and the words after the first may
    // stand anywhere in it and in any order, so a row can name only the parts of a message that
    // matter to it.
    for (const std::string& line : linesOf(output)) {
        // A line shorter than the first word compares as unequal instead of failing, so short and
        // empty lines are simply passed over.
        bool found = line.compare(0, words[0].size(), words[0]) == 0;
        for (size_t i = 1; found && i < words.size(); ++i) found = line.find(words[i]) != std::string::npos;
        if (found) return line;
    }
    return "";
}

// Builds the folder that all the checks look at. The mods are written as given, whether the list
// names them or not, which lets a case hold a file nobody lists or list a mod that has no file.
void writeFolder(const Scratch& scratch, const std::string& list,
                 const std::vector<std::pair<std::string, std::string>>& mods) {
    scratch.makeDirectory(FOLDER + "/world");
    scratch.makeDirectory(FOLDER + "/mods");
    // With "-" nothing is written below game/, so the checker meets a folder without its mod list.
    // An empty string would be another case: a list that exists and has no lines.
    if (list != "-") scratch.write(FOLDER + "/game/mods", list);
    for (const auto& mod : mods) scratch.write(FOLDER + "/mods/" + mod.first, mod.second);
}

// Names only: it shows a file that was added, removed or renamed, such as a temporary file left
// behind, but not a changed byte. Where bytes matter, folderContents is compared instead.
std::string folderListing(const Scratch& scratch) {
    return scratch.listing(FOLDER) + scratch.listing(FOLDER + "/game") + scratch.listing(FOLDER + "/mods");
}

// Parses the SARIF log (argv[1]) and checks it against the text output
// (argv[2]) of the same folder (argv[3]): the keys that readers of SARIF need,
// one result per finding with its rule, level and line, the URI as decoders
// give the path (each broken UTF-8 sequence as U+FFFD) under the base of the
// checked folder, and the column as decoders count the characters before it.
// Says what differs, and nothing when all agree.
const char* const SARIF_CHECK = R"PY(
import json, os, re, sys, urllib.parse, urllib.request

log = json.load(open(sys.argv[1]))
texts = [line for line in open(sys.argv[2], "rb").read().split(b"\n") if re.search(rb": (error|warning|note): .*\]$", line)]
folder = sys.argv[3]
assert log["version"] == "2.1.0", log["version"]
run = log["runs"][0]
# The columns below are counted in characters, as the log says they are.
assert run["columnKind"] == "unicodeCodePoints", run.get("columnKind")
driver = run["tool"]["driver"]
assert driver["name"] == "modcheck" and driver["version"] and driver["informationUri"]
ids = [rule["id"] for rule in driver["rules"]]
assert len(ids) == len(set(ids)), ids
for rule in driver["rules"]:
    assert rule["shortDescription"]["text"] and rule["helpUri"]
    assert rule["defaultConfiguration"]["level"] in ("error", "warning", "note")
base = run["originalUriBaseIds"]["GAMEFOLDER"]["uri"]
assert urllib.parse.unquote(base, errors="strict") == "file://" + os.path.abspath(folder) + "/", base
ESCAPES = {b"t": b"\t", b"r": b"\r", b"n": b"\n"}

def unescaped(shown):
    return re.sub(rb"\\(x[0-9A-F]{2}|[trn])",
                  lambda m: ESCAPES.get(m.group(1)) or bytes([int(m.group(1)[1:], 16)]), shown)

def check(place, path, line, column):
    artifact = place["artifactLocation"]
    assert artifact["uriBaseId"] == "GAMEFOLDER", artifact
    uri = artifact["uri"]
    # A URI holds no space or other byte that must be encoded.
    assert re.fullmatch(r"[A-Za-z0-9._~/%-]*", uri), uri
    relative = path[len(folder) + 1:]
    decoded = urllib.parse.unquote(uri, errors="strict")
    assert decoded == relative.decode("utf-8", "replace"), (uri, relative)
    if decoded.encode() == relative:
        opened = urllib.request.url2pathname(urllib.parse.urlparse(urllib.parse.urljoin(base, uri)).path)
        assert os.path.exists(opened) == os.path.exists(path), (opened, path)
    region = place["region"]
    assert region["startLine"] == line, (region, line)
    try:
        text = open(path, "rb").read().split(b"\n")[line - 1]
        expected = len(text[:column - 1].decode("utf-8", "replace")) + 1 + max(0, column - 1 - len(text))
    except (OSError, IndexError):
        expected = column
    assert region["startColumn"] == expected, (path, line, column, region, expected)

results = run["results"]
assert len(results) == len(texts), (len(results), len(texts))
# What a terminal is shown: UTF-8 (no overlong form), no control byte but the line feed.
shown = open(sys.argv[2], "rb").read().decode("utf-8")
assert not re.search("[\\x00-\\x09\\x0b-\\x1f\\x7f-\\x9f]", shown), [c for c in shown if ord(c) < 32 and c != "\\n" or 127 <= ord(c) < 160]
# The counts agree with the text's: by severity, and of the findings not shown.
whole = open(sys.argv[2], "rb").read().decode("utf-8", "replace")
hidden = sum(int(n) for n in re.findall(r": (\d+) more findings? in (?:this file|other files) (?:is|are) not shown\n", whole))
counts = [int(n) for n in re.search(r"\nmodcheck: (\d+) errors?, (\d+) warnings?, (\d+) notes?;", whole).groups()]
shown = run["properties"]
assert [shown["errors"], shown["warnings"], shown["notes"], shown["findingsNotShown"]] == counts + [hidden], (shown, counts, hidden)
told = [n["message"]["text"] for n in run["invocations"][0]["toolExecutionNotifications"]]
assert told == ([str(hidden) + (" more finding is" if hidden == 1 else " more findings are") + " not shown"] if hidden else []), (told, hidden)
for result, text in zip(results, texts):
    place, line, column, level = re.match(rb"(.*?):(\d+):(\d+): (error|warning|note): ", text).groups()
    rule = re.search(rb"\[([a-z-]+)\]$", text).group(1).decode()
    assert result["ruleId"] == rule and ids[result["ruleIndex"]] == rule, (result["ruleId"], rule)
    assert result["level"] == level.decode(), (result["level"], level)
    assert result["message"]["text"]
    check(result["locations"][0]["physicalLocation"], unescaped(place), int(line), int(column))
    for related in result.get("relatedLocations", []):
        assert related["message"]["text"] and related["physicalLocation"]["artifactLocation"]["uri"]
)PY";

// Runs a command and writes to the file "peak" the most memory it held, in
// kilobytes. A process forked from the test would count the test's own
// memory as its own; one forked from this small one counts only its own.
const char* const PEAK = R"(
import resource, subprocess, sys
status = subprocess.call(sys.argv[1:])
with open("peak", "w") as peak:
    peak.write(str(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))
sys.exit(status)
)";

// The checker run on the case folder, as check() runs it, with the most
// memory it held in kilobytes.
Outcome measured(const Scratch& scratch, long& peakKilobytes) {
    // The sanitizers' quarantine holds freed memory: without it, what is
    // measured is what the checker keeps.
    Outcome outcome = run({"python3", "-c", PEAK, MODCHECK, FOLDER}, scratch.path(),
                          {"ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0"});
    // The script writes "peak" into its working directory, which is the scratch directory, so it
    // is read from there and not from the case folder. The script ends with the checker's own
    // status, so the outcome returned here still carries the exit code of the checker.
    peakKilobytes = std::atol(scratch.read("peak").c_str());
    return outcome;
}

// One row of the case tables. Rows fill it by position, so a member that is added or moved changes
// the meaning of each row. expectOneFindingPerCause reads it, and passes it on to
// expectSafeFixesMend, which builds the same folder a second time from list and mods.
struct Broken {
    const char* title;
    std::string list;                                       // game/mods; "-" leaves it missing
    std::vector<std::pair<std::string, std::string>> mods;  // files of mods/
    // Each finding and each note that must be there: the start of its line
    // (PATH:LINE:COLUMN: severity: ) and words it holds.
    std::vector<std::vector<std::string>> lines;
    // Counts the lines that isFinding accepts in the printed text, so findings held back by the
    // bounds are not in it: a file with sixty empty lines has 60 warnings in the summary and 50
    // here.
    int findings;        // how many findings in all: one per cause
    // Mostly guards against one cause being told in two ways. A mod listed twice, for example,
    // must not also bring "registered again" for each of its nodes.
    std::string absent;  // words that must be nowhere in the output ("" for none)
};

// What a printed path of the case folder starts with. It also tells lines about files from the
// table and the summary when repeated lines are looked for.
const std::string AT = FOLDER + "/";

}  // namespace

TEST(ModCheck, CleanFoldersHaveNoFindingsAndShowTheTable) {
    std::string crlf;
    // Puts a carriage return before each line feed and leaves the other bytes alone. In a mod file
    // such line ends are no finding, while the same ends in game/mods are an error, which a row
    // further down covers.
    for (char c : BUNDLED_MOD) crlf += c == '\n' ? "\r\n" : std::string(1, c);
    for (const std::string& mod : {BUNDLED_MOD, crlf}) {
        Scratch scratch;
        writeFolder(scratch, "fernwickvale\n", {{"fernwickvale", mod}});
        Outcome outcome = check(scratch);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
        EXPECT_EQ(outcome.output.find(": warning: "), std::string::npos) << outcome.output;
        EXPECT_EQ(outcome.output.find(": error: "), std::string::npos) << outcome.output;
        // The spaces show how the name column is made: the longest name, "fernwickvale:bedrock",
        // has 20 characters and two spaces follow it, so the 7 characters of "unknown" are
        // followed by 15.
        EXPECT_NE(outcome.output.find("   0  unknown               #000000  (built in)\n"), std::string::npos);
        EXPECT_NE(outcome.output.find("   5  fernwickvale:bedrock  " + bundledColourToken("bedrock") +
                                      "  cases/x/mods/fernwickvale:5\n"),
                  std::string::npos)
            << outcome.output;
        // Six nodes are the five of the mod and the built-in unknown one. The line feed in front
        // makes sure the summary starts a line of its own.
        EXPECT_NE(outcome.output.find("\nmodcheck: 0 errors, 0 warnings, 0 notes; 1 of 1 listed mod loaded; 6 nodes "
                                      "registered"),
                  std::string::npos)
            << outcome.output;
        // Quiet output leaves out the table and the summary as well, so a clean folder must print
        // not a single byte.
        EXPECT_EQ(check(scratch, {"--quiet"}).output, "");
    }
}

namespace {

// The pieces that the cases share.
struct CaseParts {
    // Longer than the 99 bytes that a word may have. As a name it fills the line from column 1, so
    // the finding stands at column 100. Behind "x #010203" it belongs to the colour word, which
    // starts at column 3, and the first byte too many is at column 102.
    const std::string longWord = std::string(120, 'w');
    // More nodes than the registry has room for. It holds 1000 ids with the built-in one, so 999
    // are free; after the five bundled nodes 994 of these fit, and the 995th line is the first to
    // be refused.
    const std::string crowded = numberedNodes(1005);
    const std::string bundled = "fernwickvale\n";
    // The generator's nodes exactly as a message joins them, commas and "and" included. A row that
    // expects fewer missing nodes ends its text with the comma after the closing quote, as in
    // "fernwickvale:bedrock\",", and so cannot match this longer list.
    const std::string allFive =
        "\"fernwickvale:air\", \"fernwickvale:grass\", \"fernwickvale:dirt\", "
        "\"fernwickvale:stone\" and \"fernwickvale:bedrock\"";
    // Both end in the colon, so a row adds only LINE:COLUMN and the severity. The order of all
    // members here matters to the three tests that take this struct apart by position.
    const std::string list = AT + "game/mods:", mod = AT + "mods/fernwickvale:";
};

// Every file of the folder's game/ and mods/ with its bytes.
std::string folderContents(const Scratch& scratch) {
    // Each file adds its name, a colon and its bytes, so two folders give equal strings only when
    // names and contents agree. This is what shows that a dry run changed nothing, and that
    // patching and fixing end in the same files.
    std::string all;
    for (const std::string folder : {"/game", "/mods"})
        for (const std::string& name : linesOf(scratch.listing(FOLDER + folder)))
            all += folder + "/" + name + ":\n" + scratch.read(FOLDER + folder + "/" + name) + "\n";
    return all;
}

// How many findings of each rule each file has, from lines of the text
// output that match pattern (its groups: the path, then the rule).
std::map<std::string, int> countedByFileAndRule(const std::string& output, const std::regex& pattern) {
    std::map<std::string, int> counts;
    std::smatch match;
    for (const std::string& line : linesOf(output))
        if (std::regex_match(line, match, pattern)) ++counts[match[1].str() + " " + match[2].str()];
    return counts;
}

// The path is matched as shortly as possible, so it ends at the first ":LINE:COLUMN: " and not at
// a later one inside the message. The rule is taken from the brackets at the end.
const std::regex FINDING_LINE(R"(^(.*?):\d+:\d+: (?:error|warning|note): .* \[([a-z-]+)\]$)");
// A repair is printed with "fixed" where a finding has its severity. The two patterns therefore
// cannot match the same line, and the output of --fix, which holds repairs and remaining findings
// together, can be counted separately for each.
const std::regex FIXED_LINE(R"(^(.*?):\d+:\d+: fixed: .* \[([a-z-]+)\]$)");

// Makes the safe fixes of the SARIF log (argv[1]) to the files of the folder
// (argv[2]) as a reader of SARIF would, each region's columns counted in
// characters as decoders count them, and writes each changed file under
// argv[3]. A fix that overlaps one taken before it is left for another run,
// as --fix leaves it.
const char* const SARIF_FIXES = R"PY(
import base64, json, os, re, sys, urllib.parse

run = json.load(open(sys.argv[1]))["runs"][0]
folder, out = sys.argv[2], sys.argv[3]
originals, taken = {}, []

def offset(data, line, column):
    lines = re.findall(rb"[^\n]*\n|[^\n]+$", data)
    start = sum(len(text) for text in lines[:line - 1])
    if line > len(lines):
        assert line == len(lines) + 1 and column == 1, (line, column)
        return start
    text = lines[line - 1]
    whole = text.decode("utf-8", "replace")
    for split in range(len(text) + 1):
        before = text[:split].decode("utf-8", "replace")
        if before == whole[:column - 1] and before + text[split:].decode("utf-8", "replace") == whole:
            return start + split
    raise AssertionError(("no such column", line, column, text))

for result in run["results"]:
    for fix in result.get("fixes", []):
        assert fix["description"]["text"] and fix["artifactChanges"], fix
        if not fix["properties"]["safe"]:
            continue
        edits = []
        for change in fix["artifactChanges"]:
            assert change["artifactLocation"]["uriBaseId"] == "GAMEFOLDER"
            path = urllib.parse.unquote_to_bytes(change["artifactLocation"]["uri"])
            if path not in originals:
                originals[path] = open(os.path.join(folder.encode(), path), "rb").read()
            for replacement in change["replacements"]:
                region, content = replacement["deletedRegion"], replacement["insertedContent"]
                start = offset(originals[path], region["startLine"], region["startColumn"])
                end = offset(originals[path], region["endLine"], region["endColumn"])
                new = content["text"].encode() if "text" in content else base64.b64decode(content["binary"])
                edits.append((path, start, end, new))
        clash = lambda a, b: a[0] == b[0] and ((a[1] < b[2] and b[1] < a[2]) or a[1] == a[2] == b[1] == b[2])
        if not any(clash(a, b) for a in edits for b in taken):
            taken += edits

for path, data in originals.items():
    for _, start, end, new in sorted((e for e in taken if e[0] == path), key=lambda e: -e[1]):
        data = data[:start] + new + data[end:]
    os.makedirs(os.path.dirname(os.path.join(out.encode(), path)), exist_ok=True)
    open(os.path.join(out.encode(), path), "wb").write(data)
)PY";

// --fix on the folder: its diff (--dry-run, which writes nothing) applied by
// patch gives the files that --fix writes; and the fixes never add a
// finding of a rule to a file, and take away each one they mend. Findings
// are compared by file and rule, since a removed line moves those after it.
void expectSafeFixesMend(const Scratch& scratch, const Broken& c, const std::string& found) {
    // Needs sarif.json in the scratch directory, written by the caller from the same untouched
    // folder. The bytes are kept first because the dry run has to leave them as they are.
    const std::string before = folderContents(scratch);
    // Made before the real fixes, while the folder is still broken: afterwards there would be
    // nothing left to show in a diff.
    Outcome diff = check(scratch, {"--fix", "--dry-run"});
    EXPECT_EQ(folderContents(scratch), before) << c.title << ": --dry-run wrote into the folder";
    Scratch patched;
    // A second, equal copy of the broken folder. The patch is applied to this one while the
    // checker mends the first, so the two results come about independently and can be compared.
    writeFolder(patched, c.list, c.mods);
    // The same fixes as SARIF gives them.
    patched.write("sarif.json", scratch.read("sarif.json"));
    // Has to run before the patch: the script reads the original files from this same copy and
    // finds its places by their lines and columns. Its results go to a directory of their own,
    // "sarif", and leave the copy as it is.
    Outcome fromSarif = run(withErrors({"python3", "-c", SARIF_FIXES, "sarif.json", FOLDER, "sarif"}), patched.path());
    EXPECT_EQ(fromSarif.exitCode, 0) << c.title << "\n" << fromSarif.output;
    patched.write("changes.diff", diff.output);
    // With -p0 the paths in the diff are used whole. They start with cases/x/, which is right from
    // the scratch directory that holds the second copy.
    Outcome applied = run(withErrors({"patch", "-p0", "-s", "-i", "changes.diff"}), patched.path());
    EXPECT_EQ(applied.exitCode, 0) << c.title << "\n" << applied.output << diff.output;

    // From here on the first folder is changed. The output of this run is needed twice below: it
    // names the repairs, and it must contain what a plain check prints afterwards.
    Outcome fixed = check(scratch, {"--fix"});
    EXPECT_EQ(folderContents(scratch), folderContents(patched)) << c.title << ": --fix and its diff differ\n"
                                                                << diff.output;
    // Goes by the files the script wrote, so only files that have a safe fix in the log are
    // compared here. Files without one are covered by the comparison of the whole folders above.
    for (const std::string folder : {"/game", "/mods"})
        for (const std::string& name : linesOf(patched.listing("sarif" + folder)))
            EXPECT_EQ(patched.read("sarif" + folder + "/" + name), scratch.read(FOLDER + folder + "/" + name))
                << c.title << ": SARIF's fixes and --fix differ in " << folder << "/" << name;
    // A fresh check of the mended folder. --fix must end with the status of what is left, not of
    // what it found before mending: 0 if only notes remain, 1 if a warning or an error does.
    Outcome after = check(scratch);
    EXPECT_EQ(after.exitCode, fixed.exitCode) << c.title;
    // The findings left are printed after the fixes made.
    EXPECT_NE(fixed.output.find(after.output), std::string::npos) << c.title << "\n" << fixed.output;
    // Only findings that were printed can be counted. When some were held back, a rule may show
    // more lines after the fixes than before without a new finding having come about, so the
    // counts below would prove nothing.
    if (found.find(" not shown\n") != std::string::npos) return;  // a fix may bring a hidden one to light
    // Three counts under the same keys: before the fixes, after them, and the repairs themselves.
    std::map<std::string, int> was = countedByFileAndRule(found, FINDING_LINE),
                               left = countedByFileAndRule(after.output, FINDING_LINE),
                               mended = countedByFileAndRule(fixed.output, FIXED_LINE);
    // A key missing from the earlier counts is read as 0, so a rule that is new to a file fails
    // here even with a single finding.
    for (const auto& [key, count] : left) EXPECT_LE(count, was[key]) << c.title << ": a fix added " << key;
    // Each repair must take away a finding of its own: if a file had six bad colours and three
    // were mended, at most three may be left. Fewer is allowed, since one repair can end more than
    // one finding.
    for (const auto& [key, count] : mended)
        EXPECT_LE(left[key], was[key] - count) << c.title << ": a fix left " << key << "\n" << after.output;
}

// Each case gives its findings and notes, the number of findings, the same
// results as SARIF, and leaves the folder as it was.
void expectOneFindingPerCause(const std::vector<Broken>& cases) {
    // The steps run in a fixed order for each row: text, unchanged folder, SARIF, fixes. The first
    // three need the folder as it was written, and the last one changes it.
    for (const Broken& c : cases) {
        Scratch scratch;
        writeFolder(scratch, c.list, c.mods);
        const std::string before = folderListing(scratch);
        Outcome outcome = check(scratch);
        // Status 1 holds for every row, so a row must contain at least one warning or error. A
        // folder with notes alone ends in 0 and cannot be tested here.
        EXPECT_EQ(outcome.exitCode, 1) << c.title << "\n" << outcome.output;
        for (const auto& words : c.lines)
            EXPECT_NE(lineWith(outcome.output, words), "")
                << c.title << ": no line " << words[0] << " ... " << words.back() << " in\n"
                << outcome.output;
        int findings = 0;
        // Counts how often each whole line about the folder has been printed, to catch a finding
        // told twice in the same words.
        std::map<std::string, int> told;
        for (const std::string& line : linesOf(outcome.output)) {
            findings += isFinding(line);
            // Only lines that begin with the case folder are held to this; the table and the
            // summary are left out of it.
            if (line.compare(0, AT.size(), AT) == 0) {
                // The same place may come up again if the text differs. A mod listed three times
                // has two "first listed here" notes at its first listing, one about ids 7 to 7 and
                // one about ids 8 to 8.
                EXPECT_EQ(++told[line], 1) << c.title << ": told twice: " << line;
            }
        }
        EXPECT_EQ(findings, c.findings) << c.title << "\n" << outcome.output;
        // The empty string is found at position 0 of any text, so without this test each row that
        // forbids nothing would fail.
        if (!c.absent.empty()) {
            EXPECT_EQ(outcome.output.find(c.absent), std::string::npos) << c.title << "\n" << outcome.output;
        }
        // Looked at before the SARIF run and before any fix, so what it shows is the effect of the
        // plain check alone.
        EXPECT_EQ(folderListing(scratch), before) << c.title << ": the checker wrote into the folder";

        // The same findings for machines, as SARIF.
        Outcome sarif = check(scratch, {"--format=sarif"});
        EXPECT_EQ(sarif.exitCode, 1) << c.title;
        // This file and text.txt lie beside the case folder and not in it, so they are not checked
        // themselves. expectSafeFixesMend reads this one again later.
        scratch.write("sarif.json", sarif.output);
        scratch.write("text.txt", outcome.output);
        Outcome parsed =
            run(withErrors({"python3", "-c", SARIF_CHECK, "sarif.json", "text.txt", FOLDER}), scratch.path());
        EXPECT_EQ(parsed.exitCode, 0) << c.title << "\n" << parsed.output << "\n" << sarif.output;
        // The script is silent when text and log agree. A failed assertion ends it with a
        // traceback and another status, which the line above reports together with the log.
        EXPECT_EQ(parsed.output, "") << c.title;

        // Comes last because it mends the folder. The script above opens the checked files to
        // count characters, and would measure wrong columns in files that had been rewritten.
        expectSafeFixesMend(scratch, c, outcome.output);
    }
}

}  // namespace

// What game/mods says, and the mod files it names.
TEST(ModCheck, BrokenModListsGiveOneFindingPerCauseAtItsLineAndColumn) {
    const CaseParts parts;
    // The names are bound by position, so they must follow the order of the members of CaseParts,
    // and a new member there needs a name here as well. Not every table uses all of them.
    const auto& [longWord, crowded, bundled, allFive, list, mod] = parts;
    // Columns count bytes from 1. "fernwickvale" has 12, so a carriage return or space after it
    // stands at 13, and at 16 behind a three-byte mark. A name may have 94 bytes; one of 95 is
    // told at column 95. The suggestions are tried at their edge: "tsoens" is two swaps of
    // neighbours from "stones", "-version" adds the eight bytes that are still allowed, and
    // "-version2" adds nine and gets no suggestion.
    expectOneFindingPerCause({
        {"no mod list",
         "-",
         {{"fernwickvale", BUNDLED_MOD}},
         {{list + "1:1: error: ", "game/mods does not exist", "no mod is loaded", "[list-unreadable]"},
          {list + "1:1: note: ", "so no mod defines " + allFive, "drawn black"},
          {"modcheck: 1 error, 0 warnings, 0 notes; 0 of 0 listed mods loaded; 1 node registered, unknown included"}},
         1,
         ""},
        {"a last line without its line feed",
         "fernwickvale",
         {{"fernwickvale", BUNDLED_MOD}},
         {{list + "1:1: error: ", "no line feed", "\"fernwickvale\"", "not loaded", "[unended-line]"},
          {list + "1:1: note: ", allFive}},
         1,
         ""},
        {"CR LF line ends",
         "fernwickvale\r\n",
         {{"fernwickvale", BUNDLED_MOD}},
         {{list + "1:13: error: ", "\"fernwickvale\\r\"", "carriage return", "save game/mods with LF line ends"},
          {list + "1:13: note: ", allFive}},
         1,
         ""},
        {"a byte order mark before the list",
         "\xEF\xBB\xBF"
         "fernwickvale\n",
         {{"fernwickvale", BUNDLED_MOD}},
         {{list + "1:1: error: ", "remove the byte order mark", "[byte-order-mark]"}, {list + "1:1: note: ", allFive}},
         1,
         ""},
        {"a byte order mark and CR LF line ends, each a finding",
         "\xEF\xBB\xBF"
         "fernwickvale\r\n",
         {{"fernwickvale", BUNDLED_MOD}},
         {{list + "1:1: error: ", "byte order mark", "[byte-order-mark]"},
          {list + "1:16: error: ", "carriage return", "[mod-name-crlf]"}},
         2,
         ""},
        {"a trailing space",
         "fernwickvale \n",
         {{"fernwickvale", BUNDLED_MOD}},
         {{list + "1:13: error: ", "ends with a space", "remove the space", "[mod-name-blank]"}},
         1,
         ""},
        {"a leading tab",
         "\tfernwickvale\n",
         {{"fernwickvale", BUNDLED_MOD}},
         {{list + "1:1: error: ", "begins with a tab", "remove the tab"}},
         1,
         ""},
        {"a control byte in a name whose file does not exist",
         bundled + "ca\x01ves\n",
         {{"fernwickvale", BUNDLED_MOD}, {"caves", "x #010203\n"}},
         {{list + "2:3: error: ", "the mod name \"ca\\x01ves\" holds control bytes", "the mod loads nothing",
           "\"mods/ca\\x01ves\" does not exist", "[mod-name-control-bytes]"}},
         1,
         ""},
        {"a typo",
         "fernwickvlae\n",
         {{"fernwickvale", BUNDLED_MOD}},
         {{list + "1:1: error: ", "\"mods/fernwickvlae\" does not exist", "did you mean \"fernwickvale\"?"},
          {list + "1:1: note: ", allFive}},
         1,
         ""},
        {"two swaps of neighbours, as far as a short name may be",
         bundled + "tsoens\n",
         {{"fernwickvale", BUNDLED_MOD}, {"stones", "x #010203\n"}},
         {{list + "2:1: error: ", "\"mods/tsoens\" does not exist; did you mean \"stones\"?"}},
         1,
         ""},
        {"a short name two bytes away",
         bundled + "ab\n",
         {{"fernwickvale", BUNDLED_MOD}, {"abcd", "x #010203\n"}},
         {{list + "2:1: error: ", "\"mods/ab\" does not exist; did you mean \"abcd\"?"}},
         1,
         ""},
        {"two bytes wrong, as far as a six-byte name may be",
         bundled + "stomps\n",
         {{"fernwickvale", BUNDLED_MOD}, {"stones", "x #010203\n"}},
         {{list + "2:1: error: ", "\"mods/stomps\" does not exist; did you mean \"stones\"?"}},
         1,
         ""},
        {"long names: eight edits are the most",
         bundled + "rivers-and-lakes-of-the-north-version\n" + "caves-and-mines-under-the-hills-version2\n",
         {{"fernwickvale", BUNDLED_MOD},
          {"rivers-and-lakes-of-the-north", "x #010203\n"},
          {"caves-and-mines-under-the-hills", "x #010203\n"}},
         {{list + "2:1: error: ", "did you mean \"rivers-and-lakes-of-the-north\"?"},
          {list + "3:1: error: ", "\"mods/caves-and-mines-under-the-hills-version2\" does not exist", "[mod-missing]"}},
         2,
         "did you mean \"caves"},
        {"a name far from every file",
         bundled + "zzzzzzzzzz\n",
         {{"fernwickvale", BUNDLED_MOD}},
         {{list + "2:1: error: ", "\"mods/zzzzzzzzzz\" does not exist", "[mod-missing]"}},
         1,
         "did you mean"},
        {"a mod saved with an extension",
         bundled,
         {{"fernwickvale.txt", BUNDLED_MOD}},
         {{list + "1:1: error: ", "rename \"mods/fernwickvale.txt\" to \"mods/fernwickvale\""}},
         1,
         "did you mean"},
        {"the extension listed too",
         "fernwickvale.txt\n",
         {{"fernwickvale.txt", BUNDLED_MOD}},
         {{list + "1:1: error: ", "\"fernwickvale.txt:...\"",
           "rename \"mods/fernwickvale.txt\" to \"mods/fernwickvale\" and list \"fernwickvale\"",
           "[generator-node-missing]"}},
         1,
         ""},
        {"a mod listed twice",
         bundled + bundled,
         {{"fernwickvale", BUNDLED_MOD}},
         {{list + "2:1: warning: ", "listed again", "[mod-listed-twice]"},
          {list + "1:1: note: ", "first listed here", "not ids 6 to 10"}},
         1,
         "registered again"},
        {"names the programs skip",
         bundled + "../outside\n..\n" + std::string(95, 'n') + "\n",
         {{"fernwickvale", BUNDLED_MOD}},
         {{list + "2:3: error: ", "\"../outside\" is skipped", "may not contain \"/\""},
          {list + "3:1: error: ", "\"..\" is skipped"},
          {list + "4:95: error: ", "is skipped", "longer than 94 characters"}},
         3,
         ""},
        {"a mod saved with two extensions is not the mod",
         bundled + "mine\n",
         {{"fernwickvale", BUNDLED_MOD}, {"mine.tar.gz", "x #010203\n"}},
         {{list + "2:1: error: ", "\"mods/mine\" does not exist", "[mod-missing]"}},
         1,
         "rename"},
        {"a mod whose name holds a space",
         bundled + "two words\n",
         {{"fernwickvale", BUNDLED_MOD}, {"two words", "x #FFF\n"}},
         {{AT + "mods/two words:1:3: error: ", "write \"#FFFFFF\""},
          {list + "2:1: note: ", "\"two words\" is registered"}},
         2,
         ""},
        {"another mod listed twice, then again",
         bundled + "caves\ncaves\ncaves\n",
         {{"fernwickvale", BUNDLED_MOD}, {"caves", "rock #123456\n"}},
         {{list + "3:1: warning: ", "listed again"},
          {list + "4:1: warning: ", "listed again"},
          {list + "2:1: note: ", "first listed here", "not ids 7 to 7"},
          {list + "2:1: note: ", "first listed here", "not ids 8 to 8"},
          {list + "2:1: note: ", "the node of the mod \"caves\" is registered"}},
         3,
         "registered again"},
        {"a mod listed twice after many others",
         [] {
             std::string names = "fernwickvale\n";
             for (int i = 0; i < 70; ++i) names += "m" + std::to_string(i) + "\n";
             return names + "m69\n";
         }(),
         [&] {
             std::vector<std::pair<std::string, std::string>> mods = {{"fernwickvale", BUNDLED_MOD}};
             // One node each keeps the registry far from full, so no other finding joins those the
             // row is about.
             for (int i = 0; i < 70; ++i) mods.push_back({"m" + std::to_string(i), "x #010203\n"});
             return mods;
         }(),
         {{list + "72:1: warning: ", "\"m69\" is listed again"}},
         50,
         "registered again"},
        {"a mod file without lines",
         bundled + "empty\n",
         {{"fernwickvale", BUNDLED_MOD}, {"empty", ""}},
         {{AT + "mods/empty:1:1: error: ", "registers nothing", "[mod-empty]"}},
         1,
         ""},
    });
}

// The lines of a mod file.
TEST(ModCheck, BrokenModFileLinesGiveOneFindingPerCauseAtItsLineAndColumn) {
    const CaseParts parts;
    // Bound by position in the order of the members of CaseParts, as in the test before.
    const auto& [longWord, crowded, bundled, allFive, list, mod] = parts;
    expectOneFindingPerCause({
        {"a line without a space",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + "#FF0000\n"}},
         {{mod + "6:1: warning: ", "no space", "\"fernwickvale:bedrock\" (id 6)", "name of line 5", "[no-space]"}},
         1,
         ""},
        {"an empty line",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + "\n"}},
         {{mod + "6:1: warning: ", "empty line registers one more node", "(id 6)", "remove the line"}},
         1,
         ""},
        {"two spaces",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + "lava  #FF0000\n"}},
         {{mod + "6:5: warning: ", "name is empty", "\"fernwickvale:\" (id 6)", "one space between name and colour",
           "[empty-name]"}},
         1,
         ""},
        {"a space after the colour",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + "lava #FF0000 \n"}},
         {{mod + "6:13: warning: ", "space after the colour", "\"fernwickvale:#FF0000\"", "remove the space"}},
         1,
         ""},
        {"a tab for the space",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + "lava\t#FF0000\n"}},
         {{mod + "6:5: error: ", "tab", "one space between name and colour", "[tab-separator]"}},
         1,
         "no space"},
        {"a line meant as a comment",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + "# my colours\n"}},
         {{mod + "6:1: warning: ", "mod files have no comments", "\"fernwickvale:my\" (id 6)", "[comment-line]"}},
         1,
         ""},
        {"colours that are not six digits",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + "a #3FA33\nb #8B5A\nc #FFFF2Z\nd #FFF\ne 0xFF0000\nf #3A7\n"}},
         {{mod + "6:3: error: ", "\"#3FA33\"", "red 3F, green A3, blue 03 (from \"3\")", "[bad-colour]"},
          {mod + "7:3: error: ", "red 8B, green 5A, blue keeps 03 from line 6"},
          {mod + "8:3: error: ", "blue 02 (from \"2Z\")"},
          {mod + "9:3: error: ", "\"#FFF\"", "write \"#FFFFFF\""},
          {mod + "10:3: error: ", "\"0xFF0000\"", "write \"#FF0000\""},
          {mod + "11:3: error: ", "\"#3A7\"", "write \"#33AA77\""}},
         6,
         ""},
        {"a first colour that converts nothing",
         bundled,
         {{"fernwickvale", "x #zzzzzz\n" + BUNDLED_MOD}},
         {{mod + "1:3: error: ", "red keeps 00, since no earlier line set it"}},
         1,
         "write"},
        {"text after the colour",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + "lava #FF0000;hot\r\n"}},
         {{mod + "6:13: warning: ", "the text \";hot\" after the colour is ignored", "[text-after-colour]"}},
         1,
         ""},
        {"a word over 99 bytes",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + longWord + " #010203\n"}},
         {{mod + "6:100: warning: ", "longer than 99 bytes", "[long-word]"}},
         1,
         ""},
        {"a colour word over 99 bytes",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + "x #010203" + longWord + "\n"}},
         {{mod + "6:102: warning: ", "longer than 99 bytes", "[long-word]"},
          {mod + "6:10: warning: ", "after the colour is ignored"}},
         2,
         ""},
        {"a tab inside a name",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + "x lava\tstone #FF0000\n"}},
         {{mod + "6:7: error: ", "tab", "[tab-separator]"}},
         1,
         ""},
        {"bytes that would reach a terminal raw",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + "a\x1b[31m #010203\nb\xC2\x9B #010203\nc\xC0\xAF #010203\n" +
                               "d\xE0\x80\xAF #010203\nx e\xC2\x85 #010203\n"}},
         {{mod + "6:2: warning: ", "\"a\\x1B[31m\" holds control bytes"},
          {mod + "7:1: note: ", "\"b\\xC2\\x9B\" holds non-ASCII bytes"},
          {mod + "8:1: note: ", "\"c\\xC0\\xAF\" holds non-ASCII bytes that are not UTF-8"},
          {mod + "9:1: note: ", "\"d\\xE0\\x80\\xAF\" holds non-ASCII bytes that are not UTF-8"},
          {mod + "10:3: note: ", "\"e\\xC2\\x85\" holds non-ASCII bytes"}},
         5,
         ""},
        {"control and non-ASCII bytes in names",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + "a\x01r #010203\nx\x7F #010203\nd\xC3\xA9 #010203\n"}},
         {{mod + "6:2: warning: ", "\"a\\x01r\" holds control bytes", "[control-bytes]"},
          {mod + "7:2: warning: ", "\"x\\x7F\" holds control bytes"},
          {mod + "8:1: note: ", "\"d\xC3\xA9\" holds non-ASCII bytes", "[non-ascii-name]"}},
         3,
         ""},
        {"a byte order mark before a mod file",
         bundled,
         {{"fernwickvale", "\xEF\xBB\xBF" + BUNDLED_MOD}},
         {{mod + "1:1: error: ", "remove the byte order mark", "[byte-order-mark]"},
          {mod + "1:1: note: ", "so no mod defines \"fernwickvale:air\","}},
         1,
         "non-ASCII"},
        {"a name registered twice",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + "air #000000\n"}},
         {{mod + "6:1: warning: ", "\"fernwickvale:air\" is registered again (id 6)", "find id 1",
           "[node-defined-twice]"},
          {mod + "1:1: note: ", "first registered here (id 1)"}},
         1,
         ""},
        {"text after the last line feed",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + "lava #FF0000"}},
         {{mod + "6:1: error: ", "\"lava #FF0000\"", "no line feed", "registers nothing"}},
         1,
         ""},
    });
}

// The registry as a whole, the generator's nodes and the bounds on findings.
TEST(ModCheck, TheRegistryTheGeneratorsNodesAndTheBoundsGiveOneFindingPerCause) {
    // The same shared pieces as in the other two tables. Most rows here use crowded, or a part of
    // it, to reach the end of the registry at a known line.
    const CaseParts parts;
    const auto& [longWord, crowded, bundled, allFive, list, mod] = parts;
    expectOneFindingPerCause({
        {"a full registry, told once for every mod",
         bundled + "more\n",
         {{"fernwickvale", BUNDLED_MOD + crowded}, {"more", "stone #000000\n"}},
         {{mod + "1000:1: error: ", "registry is full", "[registry-full]"}},
         1,
         ""},
        {"a mod listed again past a full registry",
         bundled + "filler\n" + bundled,
         {{"fernwickvale", BUNDLED_MOD}, {"filler", crowded}},
         {{AT + "mods/filler:995:1: error: ", "registry is full"},
          {list + "3:1: warning: ", "listed again: the registry is full, so it registers nothing more"},
          {list + "2:1: note: ",
           "the 994 nodes of the mod \"filler\" are registered, but the world generator places "
           "only " +
               allFive + ": no world shows them [nodes-not-placed]"}},
         3,
         "registered a second time"},
        {"the generator's mod empty",
         bundled,
         {{"fernwickvale", ""}},
         {{mod + "1:1: error: ", "registers nothing", "[mod-empty]"}, {mod + "1:1: note: ", allFive}},
         1,
         ""},
        {"the generator's mod past a full registry",
         "filler\n" + bundled,
         {{"filler", crowded.substr(0, crowded.find("n999 "))}, {"fernwickvale", BUNDLED_MOD}},
         {{mod + "1:1: error: ", "registry is full"},
          {mod + "1:1: note: ", allFive},
          {list + "1:1: note: ", "the 999 nodes of the mod \"filler\" are registered"}},
         2,
         ""},
        {"more findings in a file than are shown",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + std::string(60, '\n')}},
         {{mod + "55:1: warning: ", "empty line"},
          {AT + "mods/fernwickvale: 10 more findings in this file are not shown"},
          {"modcheck: 0 errors, 60 warnings, 0 notes;"}},
         50,
         ""},
        {"one finding more than are shown",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + std::string(51, '\n')}},
         {{AT + "mods/fernwickvale: 1 more finding in this file is not shown"}},
         50,
         ""},
        {"more findings in all than are shown",
         [] {
             // Twelve mods of sixty empty lines give 720 warnings. m0 to m9 show 50 each, which
             // uses up the 500 shown in all, so m10 and m11 are only counted and so are the 12
             // notes of game/mods.
             std::string names;
             for (int i = 0; i < 12; ++i) names += "m" + std::to_string(i) + "\n";
             return names + "fernwickvale\n";
         }(),
         [&] {
             std::vector<std::pair<std::string, std::string>> mods = {{"fernwickvale", BUNDLED_MOD}};
             // Each empty line registers a node. 720 of them and the five bundled ones stay below
             // the 999 that fit, so the registry is not full and no error joins the warnings.
             for (int i = 0; i < 12; ++i) mods.push_back({"m" + std::to_string(i), std::string(60, '\n')});
             return mods;
         }(),
         {{AT + "mods/m9:50:1: warning: ", "empty line"},
          {AT + "mods/m0: 10 more findings in this file are not shown"},
          {AT + "mods/m10: 60 more findings in this file are not shown"},
          {AT + "game/mods: 12 more findings in this file are not shown"},
          {"modcheck: 0 errors, 720 warnings, 12 notes;"}},
         500,
         "mods/m10:1:"},
        {"more files with findings not shown than are named",
         [] {
             // Two bounds meet here. The ten m mods use up the 500 findings shown, and with them
             // and forty of the k mods 50 files have been named, after which the rest is summed in
             // one line.
             std::string names = "fernwickvale\n";
             for (int i = 0; i < 10; ++i) names += "m" + std::to_string(i) + "\n";
             for (int i = 0; i < 45; ++i) names += "k" + std::to_string(i) + "\n";
             return names;
         }(),
         [&] {
             std::vector<std::pair<std::string, std::string>> mods = {{"fernwickvale", BUNDLED_MOD}};
             for (int i = 0; i < 10; ++i) mods.push_back({"m" + std::to_string(i), std::string(60, '\n')});
             // Two findings each: 45 times 2 and the 600 of the m mods are the 690 warnings of the
             // summary.
             for (int i = 0; i < 45; ++i) mods.push_back({"k" + std::to_string(i), "\n\n"});
             return mods;
         }(),
         // m0 to m9 and k0 to k39 are named; k40 to k44 (10 findings) and
         // game/mods (a note for each of the 55 mods) are not.
         {{AT + "mods/k39: 2 more findings in this file are not shown"},
          {"modcheck: 65 more findings in other files are not shown"},
          {"modcheck: 0 errors, 690 warnings, 55 notes;"}},
         500,
         "mods/k40: "},
        {"a full registry past the findings shown",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + std::string(60, '\n') + crowded}},
         {{mod + "1000:1: error: ", "registry is full", "[registry-full]"},
          {AT + "mods/fernwickvale: 10 more findings in this file are not shown"}},
         51,
         ""},
        {"a generator node broken past the findings shown",
         bundled,
         {{"fernwickvale", std::string(60, '\n') + "air\t" + AIR_COLOUR + "\n" + AFTER_AIR}},
         {{mod + "61:1: error: ", "does not define \"fernwickvale:air\" as it seems to", "drawn black",
           "[generator-node-missing]"},
          {AT + "mods/fernwickvale: 11 more findings in this file are not shown"}},
         51,
         "did you mean"},
        {"paths as they open, and columns in bytes",
         bundled + "h\xC3\xB6hle\nc\x01"
                   "d\ne\xFF\n",
         {{"fernwickvale", BUNDLED_MOD},
          {"h\xC3\xB6hle", "h\xC3\xB6 #FFF\nd\xC3\xA9 #FFF\n"},
          // Before the colour: a sequence cut short, then leads whose next
          // byte is out of their range, which decoders take byte by byte.
          {"c\x01"
           "d",
           "x #FFF\n"},
          {"e\xFF", "\xFF\xE0\xA0\xE0\x80\xED\xA0\xF0\x80\xF4\x90 x #FFF\n"}},
         {{AT + "mods/h\xC3\xB6hle:1:5: error: ", "write \"#FFFFFF\""},
          {AT + "mods/h\xC3\xB6hle:1:1: note: ", "\"h\xC3\xB6\" holds non-ASCII bytes"},
          {AT + "mods/h\xC3\xB6hle:2:5: error: ", "write \"#FFFFFF\""},
          {AT + "mods/c\\x01d:1:3: error: ", "\"#FFF\""},
          {AT + "mods/e\\xFF:1:15: error: ", "\"#FFF\""},
          {list + "3:2: warning: ", "the mod name \"c\\x01d\" holds control bytes", "[mod-name-control-bytes]"},
          {list + "2:1: note: ", "the 2 nodes of the mod \"h\xC3\xB6hle\" are registered"},
          {list + "3:1: note: ", "the node of the mod \"c\\x01d\" is registered", "no world shows it"},
          {list + "4:1: note: ", "the node of the mod \"e\\xFF\" is registered"}},
         10,
         "h\\xC3"},
        {"the generator's last line without its line feed",
         bundled,
         {{"fernwickvale", BUNDLED_MOD.substr(0, BUNDLED_MOD.size() - 1)}},
         {{mod + "5:1: error: ", "\"" + bundledLine("bedrock") + "\"", "no line feed", "[unended-line]"},
          {mod + "5:1: note: ", "so no mod defines \"fernwickvale:bedrock\","}},
         1,
         ""},
        {"generator nodes missing, told at the first listing",
         bundled + bundled,
         {{"fernwickvale", "air #8EC8F0\n"}},
         {{list + "1:1: error: ", "the mod \"fernwickvale\" defines no \"fernwickvale:grass\"",
           "\"fernwickvale:bedrock\"", "[generator-node-missing]"},
          {list + "2:1: warning: ", "listed again"}},
         2,
         ""},
        {"a generator node renamed, on a line with another finding",
         bundled,
         {{"fernwickvale", "aier " + AIR_COLOUR + ";sky\n" + AFTER_AIR}},
         {{mod + "1:1: error: ", "\"aier\"", "did you mean \"air\"?", "[generator-node-missing]"},
          {mod + "1:13: warning: ", "\";sky\" after the colour"}},
         2,
         ""},
    });
}

// What readers of SARIF do with a log: node decodes every URI
// (decodeURIComponent throws on what does not decode) and resolves it
// against its base to a file path.
const char* const NODE_CHECK = R"JS(
const fs = require("fs"), url = require("url");
for (const file of process.argv.slice(1)) {
  const run = JSON.parse(fs.readFileSync(file, "utf8")).runs[0];
  for (const result of run.results)
    for (const place of [result.locations[0], ...(result.relatedLocations || [])]) {
      const artifact = place.physicalLocation.artifactLocation;
      const base = run.originalUriBaseIds[artifact.uriBaseId].uri;
      decodeURIComponent(base);
      decodeURIComponent(artifact.uri);
      url.fileURLToPath(new URL(artifact.uri, base));
    }
}
)JS";

// The multitool's findings at levels that matter (its notes are advice of
// style, such as rule ids made of digits).
const char* const VALIDATION_PROBLEMS = R"PY(
import json, sys
for result in json.load(open(sys.argv[1]))["runs"][0]["results"]:
    if result.get("level", "warning") in ("error", "warning"):
        print(result["ruleId"], result["message"].get("text", result["message"].get("arguments")))
)PY";

// Judges the log by programs that know nothing of the checker, beside the scripts above that
// compare it with the text. Both tools are optional on a machine, and without either of them the
// test is skipped.
TEST(ModCheck, SarifLogsPassTheMultitoolAndDecodeInNode) {
    // The path is compiled in and is empty when the tool was not found, so this is settled before
    // any folder is written.
    if (std::string(SARIF_MULTITOOL).empty())
        GTEST_SKIP() << "the SARIF multitool is not installed: tools/setup test installs it into build/sarif-tools";
    if (std::string(NODE_PATH).empty()) GTEST_SKIP() << "node is not installed";
    const std::string bundled = "fernwickvale\n";
    // Three kinds of log: one without errors or warnings, one with as many awkward names, notes
    // and hidden findings as fit in a small folder, and one for a folder that has neither a mod
    // list nor mods.
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> folders = {
        {bundled, {{"fernwickvale", BUNDLED_MOD}}},
        // Notes under findings, names that are not UTF-8 or not ASCII, a
        // truncated sequence before a column, findings not shown.
        {bundled + bundled +
             "h\xC3\xB6hle\ne\xFF\nc\x01"
             "d\n",
         {{"fernwickvale", BUNDLED_MOD + "air #000000\n" + std::string(60, '\n')},
          {"h\xC3\xB6hle", "h\xC3\xB6 #FFF\n"},
          {"e\xFF", "\xFF\xE0\xA0 x #FFF\n"},
          {"c\x01"
           "d",
           "x #FFF\n"}}},
        {"-", {}},
    };
    // Made outside the loop because the logs are read after it, when the scratch directories of
    // the folders themselves are gone.
    Scratch logs;
    std::vector<std::string> names;
    for (size_t i = 0; i < folders.size(); ++i) {
        Scratch scratch;
        writeFolder(scratch, folders[i].first, folders[i].second);
        names.push_back(logs.at("log" + std::to_string(i) + ".sarif"));
        // The exit status is not looked at, since the folders differ in it; the tools below judge
        // only what was printed.
        logs.write("log" + std::to_string(i) + ".sarif", check(scratch, {"--format=sarif"}).output);
    }
    // The multitool reads its options only after the files.
    std::vector<std::string> validate = {SARIF_MULTITOOL, "validate"};
    validate.insert(validate.end(), names.begin(), names.end());
    for (const char* option : {"-o", "validation.sarif", "--log", "ForceOverwrite"}) validate.push_back(option);
    Outcome validated = run(withErrors(validate), logs.path());
    // Stops the test here on failure, because the next step reads validation.sarif, which this run
    // has to write.
    ASSERT_EQ(validated.exitCode, 0) << validated.output;
    Outcome problems = run(withErrors({"python3", "-c", VALIDATION_PROBLEMS, "validation.sarif"}), logs.path());
    EXPECT_EQ(problems.exitCode, 0) << problems.output;
    // The script ends with status 0 even when it lists problems, so what it prints has to be
    // tested as well.
    EXPECT_EQ(problems.output, "");

    // With -e there is no script path among node's arguments, so the first log stands at index 1.
    // That is why the script cuts only one entry off the list.
    std::vector<std::string> decode = {NODE_PATH, "-e", NODE_CHECK};
    decode.insert(decode.end(), names.begin(), names.end());
    Outcome decoded = run(withErrors(decode), logs.path());
    // Any URI that does not decode or does not resolve to a file path throws, which ends node with
    // another status and names the cause in the output.
    EXPECT_EQ(decoded.exitCode, 0) << decoded.output;
}

// Each case makes one kind of input very long, and the checker must neither keep it all nor print
// it all. The summary must still give the full numbers, so findings are counted even where they
// are not kept.
TEST(ModCheck, MemoryAndOutputStayBoundedOnInputOfAnyLength) {
    const int million = 1000000;
    // A million line feeds serve twice: in game/mods each is an error, and in a mod file each
    // registers a node until the registry is full.
    std::string emptyLines(million, '\n'), skipped, nodes, missing;
    for (int i = 0; i < million; ++i) skipped += "../x\n";
    for (int i = 0; i < million; ++i) nodes += "n" + std::to_string(i) + " #010203\n";
    // Opening a file costs time: fewer of these, beside files that a
    // suggestion would be drawn from.
    std::vector<std::pair<std::string, std::string>> files = {{"fernwickvale", BUNDLED_MOD}};
    // These names lie close to the missing ones, "mod7" beside "dom7", so that the search for a
    // suggestion has candidates to weigh and does not end at once.
    for (int i = 0; i < 100; ++i) files.push_back({"mod" + std::to_string(i), "x #010203\n"});
    for (int i = 0; i < 100000; ++i) missing += "dom" + std::to_string(i) + "\n";
    // Without the colon at the end, unlike in CaseParts, because the lines expected here name a
    // whole file and not a place in it.
    const std::string bundled = "fernwickvale\n", list = AT + "game/mods", mod = AT + "mods/fernwickvale";
    struct Case {
        const char* title;
        std::string list;
        std::vector<std::pair<std::string, std::string>> mods;
        int findings;
        std::vector<std::string> lines;  // lines the output holds
    } cases[] = {
        {"a million empty lines in game/mods",
         bundled + emptyLines,
         {{"fernwickvale", BUNDLED_MOD}},
         50,
         {list + ": 999950 more findings in this file are not shown",
          "modcheck: 1000000 errors, 0 warnings, 0 notes; 1 of 1000001 listed mods loaded; 6 nodes registered"}},
        {"a million names the programs skip",
         bundled + skipped,
         {{"fernwickvale", BUNDLED_MOD}},
         50,
         {list + ": 999950 more findings in this file are not shown", "modcheck: 1000000 errors, 0 warnings"}},
        {"a hundred thousand mods that do not exist",
         bundled + missing,
         files,
         50,
         {list + ": 99950 more findings in this file are not shown", "modcheck: 100000 errors, 0 warnings"}},
        {"a million empty lines in a mod file",
         bundled,
         {{"fernwickvale", BUNDLED_MOD + emptyLines}},
         51,
         {mod + ": 944 more findings in this file are not shown", "modcheck: 1 error, 994 warnings",
          " 999  fernwickvale:bedrock  " + bundledColourToken("bedrock") + "  " + mod + ":999"}},
        {"a million nodes",
         bundled + "big\n",
         {{"fernwickvale", BUNDLED_MOD}, {"big", nodes}},
         2,
         {"modcheck: 1 error, 0 warnings, 1 note; 2 of 2 listed mods loaded; 1000 nodes registered", " 999  big:n993 ",
          "#010203  " + AT + "mods/big:994\n"}},
    };
    // Uses measured and not check, so no timeout stands between the measuring script and the
    // checker. The memory of the process is then the checker's own.
    for (const Case& c : cases) {
        Scratch scratch;
        writeFolder(scratch, c.list, c.mods);
        long peakKilobytes = 0;
        Outcome outcome = measured(scratch, peakKilobytes);
        EXPECT_EQ(outcome.exitCode, 1) << c.title;
        // 64 MiB, given in kilobytes as the measurement is.
        EXPECT_LT(peakKilobytes, 64 * 1024) << c.title;
        int findings = 0;
        for (const std::string& line : linesOf(outcome.output)) findings += isFinding(line);
        EXPECT_EQ(findings, c.findings) << c.title;
        for (const std::string& line : c.lines)
            EXPECT_NE(outcome.output.find(line), std::string::npos) << c.title << ": no " << line;
        // A full table has 1000 rows and at most 51 findings are printed, so 1100 leaves a little
        // room for headings, counts and the summary. One line for each line of input would be far
        // beyond it.
        EXPECT_LT(linesOf(outcome.output).size(), 1100u) << c.title;
    }
}

// Suggestions are drawn from the names in mods/, of which only the best
// candidate of each finding shown is kept: a mods/ folder of 200,000 files
// costs no more memory than one of a single file.
TEST(ModCheck, MemoryDoesNotGrowWithTheFilesOfMods) {
    // Fifty equal letters and six digits with leading zeros make each name 56 bytes long. The
    // names differ only near their end, so many files are within reach of each missing name and
    // the best one really has to be chosen.
    auto name = [](int i) {
        char number[16];
        snprintf(number, sizeof number, "%06d", i);
        return std::string(50, 'p') + number;
    };
    std::string list = "fernwickvale\n";
    // Each listed name is an existing file's name with one letter more, so the nearest file is a
    // single edit away. The largest number is 180000, which is within the 200,000 files.
    for (int i = 0; i < 10; ++i) list += name(i * 20000) + "q\n";
    long peak[2] = {0, 0};
    // Runs the same list twice, first with one file in mods/ and then with all of them, so that
    // the difference between the two peaks is due to the files alone.
    for (int huge = 0; huge < 2; ++huge) {
        Scratch scratch;
        writeFolder(scratch, list, {{"fernwickvale", BUNDLED_MOD}});
        for (int i = 0; huge && i < 200000; ++i) {
            // Opened directly, because only the names count: the files stay empty and are not in
            // the list.
            int fd = open(scratch.at(FOLDER + "/mods/" + name(i)).c_str(), O_CREAT | O_WRONLY, 0644);
            ASSERT_GE(fd, 0);
            // Without this the loop would run out of descriptors long before the last file.
            close(fd);
        }
        Outcome outcome = measured(scratch, peak[huge]);
        EXPECT_EQ(outcome.exitCode, 1);
        if (huge) {
            // Shows that the names were really compared, as a checker that gave up on large
            // folders would also stay small. In the first run there is no such file to suggest.
            EXPECT_NE(outcome.output.find("; did you mean \"" + name(20000) + "\"?"), std::string::npos)
                << outcome.output;
        }
    }
    // The names alone are 200,000 times 56 bytes, about 11 MB, so keeping them all would go well
    // past the 4 MiB allowed.
    EXPECT_LT(peak[1] - peak[0], 4 * 1024)
        << "kilobytes: " << peak[0] << " beside one file, " << peak[1] << " beside 200,000";
}

// Each row replaces a good file by something that cannot be read as one, or makes a system call on
// it fail. The message has to name what is there, and must not treat the file as missing.
TEST(ModCheck, SpecialFilesAndFailedReadsAreNamedForWhatTheyAre) {
    struct Case {
        const char* path;
        // "fifo", "socket", "folder", "chain:60", a system call made to fail ("inject=..."), or the target of a link
        const char* kind;
        // Most failures are told where the mod is listed, at game/mods:1:1, because nothing of the
        // mod file was read. A mod file that opens and then fails to read is told at the start of
        // that file.
        const char* at;  // where the finding is
        const char* words;
    } cases[] = {
        {"game/mods", "fifo", "game/mods:1:1", "game/mods is a FIFO, which the programs refuse to read"},
        {"mods/fernwickvale", "fifo", "game/mods:1:1",
         "\"mods/fernwickvale\" is a FIFO, which the programs refuse to read"},
        {"game/mods", "socket", "game/mods:1:1", "game/mods is a socket, which the programs refuse to read"},
        {"mods/fernwickvale", "socket", "game/mods:1:1",
         "\"mods/fernwickvale\" is a socket, which the programs refuse to read"},
        {"mods/fernwickvale", "/dev/zero", "game/mods:1:1", "\"mods/fernwickvale\" is a character device"},
        {"mods/fernwickvale", "folder", "game/mods:1:1", "\"mods/fernwickvale\" is a folder"},
        {"mods/fernwickvale", "nowhere", "game/mods:1:1",
         "\"mods/fernwickvale\" is a link to \"nowhere\", which does not exist"},
        {"mods/fernwickvale", "fernwickvale", "game/mods:1:1",
         "\"mods/fernwickvale\" is a loop of links that never reaches a file"},
        {"mods/fernwickvale", "chain:60", "game/mods:1:1",
         "\"mods/fernwickvale\" is a chain of 60 links, more than the 40 that are followed"},
        {"game/mods", "inject=openat:error=EACCES", "game/mods:1:1", "game/mods cannot be read (Permission denied)"},
        {"mods/fernwickvale", "inject=openat:error=EACCES", "game/mods:1:1",
         "\"mods/fernwickvale\" cannot be read (Permission denied)"},
        {"game/mods", "inject=read:error=EIO", "game/mods:1:1", "reading stopped here: Input/output error"},
        {"mods/fernwickvale", "inject=read:error=EIO", "mods/fernwickvale:1:1",
         "reading stopped here: Input/output error"},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        // Starts from a clean folder, so the one finding expected can come only from what is done
        // to the file afterwards.
        writeFolder(scratch, "fernwickvale\n", {{"fernwickvale", BUNDLED_MOD}});
        const std::string path = scratch.at(FOLDER + "/" + c.path), kind = c.kind;
        Outcome outcome;
        if (kind.compare(0, 7, "inject=") == 0) {
            // The path as the checker opens it from inside the folder, and
            // as its descriptor names it.
            const std::string call = kind.substr(7, kind.find(':') - 7);
            // The call is cut out of the text between "inject=" and the colon:
            // "inject=openat:error=EACCES" gives "openat". Tracing only that call, and only on
            // these paths, leaves the opening of libraries and other files alone. With no "when"
            // in it, each matching call fails.
            outcome = run({STRACE_PATH, "-f", "-qq", "-o", "/dev/null", "-P", c.path, "-P", path, "-e", "trace=" + call,
                           "-e", kind, MODCHECK, FOLDER},
                          scratch.path());
        } else {
            // The good file must go first, since none of the calls below would replace a name that
            // exists.
            unlink(path.c_str());
            if (kind == "fifo" || kind == "socket") {
                ASSERT_EQ(makeOddFile(path, {c.kind, ""}), "");
            } else if (kind == "folder") {
                ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
            } else if (kind == "chain:60") {
                // Each link names the next beside it; the last names nothing.
                const std::string beside = path.substr(0, path.rfind('/') + 1);
                // The file itself is the first link and points to link1. link1 to link59 follow,
                // and the last of them points to link60, which is not made: 60 links in all, of
                // which the system would follow 40.
                ASSERT_EQ(symlink("link1", path.c_str()), 0);
                for (int i = 1; i < 60; ++i)
                    ASSERT_EQ(symlink(("link" + std::to_string(i + 1)).c_str(),
                                      (beside + "link" + std::to_string(i)).c_str()),
                              0);
            } else {
                // The kind is the target as it stands: an absolute device, a name that does not
                // exist, or the file's own name, which makes a link that leads back to itself.
                ASSERT_EQ(symlink(c.kind, path.c_str()), 0);
            }
            outcome = check(scratch);
        }
        EXPECT_EQ(outcome.exitCode, 1) << c.words;
        EXPECT_NE(lineWith(outcome.output, {AT + c.at + ": error: ", c.words}), "") << outcome.output;
        // The name in the list is right, so a suggestion of another name would mislead.
        EXPECT_EQ(outcome.output.find("did you mean"), std::string::npos) << outcome.output;
    }
}

// Status 0 means clean or notes only, 1 a warning or an error, and 2 that the run itself failed:
// wrong options, a folder that is not there, or output that could not be written.
TEST(ModCheck, TheExitStatusFollowsTheWorstSeverity) {
    struct Case {
        const char* title;
        std::vector<std::string> arguments;
        std::string extraLine;  // appended to the bundled mod
        int status;
    } cases[] = {
        {"clean", {}, "", 0},
        {"notes only", {}, "d\xC3\xA9 #010203\n", 0},
        {"a warning", {}, "lava #FF0000x\n", 1},
        {"an error", {}, "lava #FF00\n", 1},
        {"two folders", {"cases"}, "", 2},
        {"an unknown option", {"--frobnicate"}, "", 2},
        {"a colour choice that does not exist", {"--color=sometimes"}, "", 2},
        {"a format that does not exist", {"--format=xml"}, "", 2},
        {"a severity that does not exist", {"--severity=info"}, "", 2},
        {"an empty severity", {"--severity="}, "", 2},
        {"a rule that does not exist", {"--exclude=bad-colour,no-such-rule"}, "", 2},
        {"an empty rule", {"--exclude=bad-colour,,empty-line"}, "", 2},
        {"help", {"--help"}, "", 0},
        {"a dry run alone", {"--dry-run"}, "", 2},
        {"fixes as SARIF", {"--fix", "--format=sarif"}, "", 2},
        {"fixes of a clean folder", {"--fix"}, "", 0},
        {"a dry run of a broken one", {"--fix", "--dry-run"}, "lava #FF00\n", 1},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        writeFolder(scratch, "fernwickvale\n", {{"fernwickvale", BUNDLED_MOD + c.extraLine}});
        // Goes through check, which adds the folder behind the arguments. The rows therefore name
        // only what comes before it.
        EXPECT_EQ(check(scratch, c.arguments).exitCode, c.status) << c.title;
    }
    Scratch scratch;
    writeFolder(scratch, "fernwickvale\n", {{"fernwickvale", BUNDLED_MOD}});
    // Started from the root directory with a full path, so the status comes from the missing
    // folder and not from the place the checker was started in.
    EXPECT_EQ(run({MODCHECK, scratch.at("no-such-folder")}, "/").exitCode, 2);
    // Without a folder it checks the working directory.
    EXPECT_EQ(run({MODCHECK}, scratch.at(FOLDER)).exitCode, 0);
    // Output that cannot be written is a failure, whatever was found.
    Scratch many;
    std::string missing;
    // Each name is an error of its own, so the output is long enough to need several writes, which
    // the case of a single failed write depends on.
    for (int i = 0; i < 300; ++i) missing += "missing" + std::to_string(i) + "\n";
    writeFolder(many, missing, {{"fernwickvale", BUNDLED_MOD}});
    for (const char* format : {"--format=text", "--format=sarif"}) {
        // The shell takes the checker as $0 and the format as $1, so neither needs quoting inside
        // the command. Writing to /dev/full fails with "No space left on device", and as the
        // redirection covers standard output alone, the message can still be read.
        Outcome full =
            run(withErrors({"sh", "-c", "\"$0\" \"$1\" " + FOLDER + " > /dev/full", MODCHECK, format}), scratch.path());
        EXPECT_EQ(full.exitCode, 2) << format;
        EXPECT_NE(full.output.find("modcheck: cannot write the output: No space left on device"), std::string::npos)
            << full.output;
        // One write of the output fails and those after it succeed: the
        // output is still not whole, and the reason is that write's. The
        // folder's findings fill many writes. The first write to standard
        // output is found in a clean run: a sanitized build writes to pipes
        // of its own as it checks a virtual call, and those must not fail.
        TracedRun clean = runTraced(withErrors({MODCHECK, format, FOLDER}), many.path(), {}, {}, true);
        // Looks for the first write that goes to descriptor 1 and passes over writes to other
        // descriptors.
        size_t firstOutput = 0;
        while (firstOutput < clean.calls.size() &&
               !(clean.calls[firstOutput].name == "write" && descriptorOf(clean.calls[firstOutput]) == 1))
            ++firstOutput;
        // Without such a write the index would lie one past the end, so the test stops here.
        ASSERT_LT(firstOutput, clean.calls.size()) << format << ": no write to standard output in a clean run";
        // The number of this write among all writes of the run. The second run must make its
        // writes in the same order for the number to hit the same one, so both are started with
        // the same arguments in the same directory.
        const std::string occurrence = std::to_string(clean.calls[firstOutput].occurrence);
        TracedRun failedOnce =
            runTraced(withErrors({MODCHECK, format, FOLDER}), many.path(), {}, {{"write", occurrence, "error=EIO"}});
        const Outcome& once = failedOnce.outcome;
        // The later writes succeed, so a checker that looked only at its last write would end in 1
        // here, as for its findings.
        EXPECT_EQ(once.exitCode, 2) << format;
        EXPECT_NE(once.output.find("modcheck: cannot write the output: Input/output error"), std::string::npos)
            << once.output;
    }
    // A reader gone before the output is written (modcheck | head): the
    // write fails as on a full disk, and modcheck does not die of SIGPIPE.
    const char* const CLOSED_PIPE = R"(
import os, subprocess, sys
read, write = os.pipe()
os.close(read)
print(subprocess.call(sys.argv[1:], stdout=write))
)";
    for (const char* format : {"--format=text", "--format=sarif", "--help"}) {
        Outcome piped = run(withErrors({"python3", "-c", CLOSED_PIPE, MODCHECK, format, FOLDER}), scratch.path());
        // The script prints the status after the checker has ended, so the 2 follows the message.
        // A checker killed by the signal would give a negative number there and no message. Help
        // is held to the same rule as the reports.
        EXPECT_EQ(piped.output, "modcheck: cannot write the output: Broken pipe\n2\n") << format;
    }
    // Started with standard output closed (as some service managers start
    // programs), it writes to /dev/null: the status is still the findings'.
    for (const char* closing : {">&-", "<&- >&- 2>&-"}) {
        // exec replaces the shell by the checker, which then starts with exactly the descriptors
        // that were closed here. The second form closes standard input and standard error too.
        std::string command = std::string("exec \"$0\" ") + FOLDER + " " + closing;
        EXPECT_EQ(run({"sh", "-c", command, MODCHECK}, scratch.path()).exitCode, 0) << closing;
    }
}

// The safe fixes made in place; the unsafe ones left to the author.
TEST(ModCheck, FixMendsTheSafeFindingsInPlaceKeepingEachFilesMode) {
    // One folder with safe and unsafe findings in two files, so that order, places, bytes and
    // modes can be checked after a single run.
    Scratch scratch;
    writeFolder(scratch, "fernwickvale\n\n",
                {{"fernwickvale", BUNDLED_MOD + "lava #F00\n\nember #FF0000 \n"}, {"caves", "rock #1234567\n"}});
    // The two files get different and unusual modes, so neither could come out right through a
    // default or by taking over the other's.
    ASSERT_EQ(chmod(scratch.at(FOLDER + "/mods/fernwickvale").c_str(), 0640), 0);
    ASSERT_EQ(chmod(scratch.at(FOLDER + "/game/mods").c_str(), 0604), 0);
    Outcome fixed = check(scratch, {"--fix"});
    EXPECT_EQ(fixed.exitCode, 1) << fixed.output;
    const std::vector<std::string> lines = linesOf(fixed.output);
    // The next lines read the first four entries, so fewer must stop the test.
    ASSERT_GE(lines.size(), 4u) << fixed.output;
    EXPECT_EQ(lines[0], AT + "mods/fernwickvale:6:6: fixed: write \"#FF0000\" [bad-colour]");
    EXPECT_EQ(lines[1], AT + "mods/fernwickvale:7:1: fixed: remove the line [empty-line]");
    EXPECT_EQ(lines[2], AT + "game/mods:2:1: fixed: remove it [list-empty-line]");
    // An empty line parts the repairs from the output of the check that follows them.
    EXPECT_EQ(lines[3], "");
    // The finding left: a space after the colour, whose fix would give the node another name.
    EXPECT_NE(lineWith(fixed.output, {AT + "mods/fernwickvale:7:14: warning: ", "[space-after-colour]"}), "")
        << fixed.output;
    EXPECT_EQ(scratch.read(FOLDER + "/mods/fernwickvale"), BUNDLED_MOD + "lava #FF0000\nember #FF0000 \n");
    EXPECT_EQ(scratch.read(FOLDER + "/game/mods"), "fernwickvale\n");
    EXPECT_EQ(scratch.read(FOLDER + "/mods/caves"), "rock #1234567\n") << "an unlisted mod is not checked";
    struct stat status;
    ASSERT_EQ(stat(scratch.at(FOLDER + "/mods/fernwickvale").c_str(), &status), 0);
    // The mask takes in the set-id and sticky bits besides the permissions, and leaves out the
    // bits for the kind of file.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    ASSERT_EQ(stat(scratch.at(FOLDER + "/game/mods").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    // Compares the whole listing, so neither a temporary file nor a backup may be left in the two
    // folders.
    EXPECT_EQ(scratch.listing(FOLDER + "/mods") + scratch.listing(FOLDER + "/game"), "caves\nfernwickvale\nmods\n");
    // Nothing safe is left to mend: a second run changes nothing, and says so by silence.
    Outcome again = check(scratch, {"--fix"});
    EXPECT_EQ(again.output, check(scratch).output);
    EXPECT_EQ(again.exitCode, 1);
    // Findings left out are not mended.
    Scratch excluded;
    // The colour "#F00" is mended in the folder above. Here its rule is excluded, so it must be
    // neither mended nor printed, and under --quiet nothing is left to say.
    writeFolder(excluded, "fernwickvale\n", {{"fernwickvale", BUNDLED_MOD + "lava #F00\n"}});
    EXPECT_EQ(check(excluded, {"--fix", "--exclude=bad-colour", "--quiet"}).output, "");
    EXPECT_EQ(excluded.read(FOLDER + "/mods/fernwickvale"), BUNDLED_MOD + "lava #F00\n");
}

// A file that changes between the check and the write keeps the change; a
// file that cannot be written stays as it was and fails the run.
TEST(ModCheck, FixLeavesAloneWhatChangedWhileItWasCheckedAndFailsWhereItCannotWrite) {
    // The checker stops at its second open of the mod file (the check's
    // reading done, the plan's just begun) until the file has changed.
    const char* const CHANGED_WHILE_CHECKED = R"SH(
strace -f -o trace.log -P "$1" -P "$2" -e trace=openat -e inject=openat:signal=SIGSTOP:when=2 "$0" --fix "$3" >out.txt 2>&1 &
tracer=$!
until grep -q 'stopped by SIGSTOP' trace.log 2>/dev/null; do sleep 0.05; done
printf 'ember #123456\n' >>"$2"
kill -CONT "$(pgrep -P $tracer)"
wait $tracer
)SH";
    Scratch scratch;
    // The empty second line of the list gives game/mods a fix of its own, which has to be made
    // although the mod file is left alone.
    writeFolder(scratch, "fernwickvale\n\n", {{"fernwickvale", BUNDLED_MOD + "lava #F00\n"}});
    const std::string mod = scratch.at(FOLDER + "/mods/fernwickvale");
    // The shell script takes the checker as $0, the path as the checker opens it inside the folder
    // as $1, the full path as $2 and the folder as $3. Both spellings of the path are traced, and
    // only the full one is written to. The timeout ends the script if the checker is never
    // stopped.
    Outcome changed = run(
        {"timeout", "-s", "KILL", "60", "sh", "-c", CHANGED_WHILE_CHECKED, MODCHECK, "mods/fernwickvale", mod, FOLDER},
        scratch.path());
    // The script's last command waits for strace, which ends with the status of the program it
    // traced, so this is the checker's own status: the bad colour is still there.
    EXPECT_EQ(changed.exitCode, 1);
    const std::string said = scratch.read("out.txt");
    EXPECT_NE(said.find("modcheck: " + AT + "mods/fernwickvale changed while it was checked: left alone"),
              std::string::npos)
        << said;
    // Both have to survive: the line added from outside, and the broken colour whose fix was
    // planned from the older contents.
    EXPECT_EQ(scratch.read(FOLDER + "/mods/fernwickvale"), BUNDLED_MOD + "lava #F00\nember #123456\n");
    // The other file's fix stands.
    EXPECT_NE(said.find(AT + "game/mods:2:1: fixed: remove it [list-empty-line]"), std::string::npos) << said;
    EXPECT_EQ(scratch.read(FOLDER + "/game/mods"), "fernwickvale\n");

    // A link is not written over, nor is the file it leads to, which may be anyone's.
    Scratch linked;
    writeFolder(linked, "fernwickvale\n", {});
    linked.write("elsewhere/fernwickvale", BUNDLED_MOD + "lava #F00\n");
    // The target is resolved from the folder that holds the link, cases/x/mods, so three steps up
    // lead to the scratch directory, where "elsewhere" lies.
    ASSERT_EQ(symlink("../../../elsewhere/fernwickvale", linked.at(FOLDER + "/mods/fernwickvale").c_str()), 0);
    Outcome link = run(withErrors({MODCHECK, "--fix", "--quiet", FOLDER}), linked.path());
    EXPECT_EQ(link.exitCode, 1) << link.output;
    EXPECT_NE(link.output.find("modcheck: " + AT + "mods/fernwickvale is a link: left alone"), std::string::npos)
        << link.output;
    // Read at its real place and not through the link, so this shows that the target kept its
    // bytes; the test below shows that the link is still a link.
    EXPECT_EQ(linked.read("elsewhere/fernwickvale"), BUNDLED_MOD + "lava #F00\n");
    struct stat status;
    // lstat looks at the link itself. stat would follow it and report a regular file.
    EXPECT_EQ(lstat(linked.at(FOLDER + "/mods/fernwickvale").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));

    // The fixed file's sync fails: nothing of it is put in place.
    Scratch failing;
    writeFolder(failing, "fernwickvale\n", {{"fernwickvale", BUNDLED_MOD + "lava #F00\n"}});
    // Both sync calls are made to fail, so it does not matter which one the checker uses. Leak
    // detection is switched off because it does not work in a traced process.
    Outcome failed = run(withErrors({STRACE_PATH, "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync,fdatasync", "-e",
                                     "inject=fsync,fdatasync:error=EIO", MODCHECK, "--fix", FOLDER}),
                         failing.path(), {"ASAN_OPTIONS=detect_leaks=0"});
    // Status 2 and not 1: a fix that could not be written is a failure of the run, which outranks
    // the findings.
    EXPECT_EQ(failed.exitCode, 2) << failed.output;
    EXPECT_NE(failed.output.find("modcheck: cannot write " + AT + "mods/fernwickvale: Input/output error"),
              std::string::npos)
        << failed.output;
    // A repair may be announced only once it is in place, so nothing may be called fixed here.
    EXPECT_EQ(failed.output.find(": fixed: "), std::string::npos) << failed.output;
    EXPECT_EQ(failing.read(FOLDER + "/mods/fernwickvale"), BUNDLED_MOD + "lava #F00\n");
    // The name alone is left, so whatever was written before the failed sync has been removed
    // again.
    EXPECT_EQ(failing.listing(FOLDER + "/mods"), "fernwickvale\n");
}

// A mod of its own registers, but the generator never places its nodes: a
// note, which fails nothing; the options leave findings out of everything.
TEST(ModCheck, SeverityAndExcludeLeaveFindingsOutOfTheOutputTheCountsAndTheStatus) {
    Scratch scratch;
    // One finding of each severity: "#FF00" is an error, ";hot" behind a whole colour a warning,
    // and the mod "caves", whose node no world shows, a note.
    writeFolder(scratch, "fernwickvale\ncaves\n",
                {{"fernwickvale", BUNDLED_MOD + "lava #FF00\nember #FF0000;hot\n"}, {"caves", "rock #123456\n"}});
    struct Case {
        std::vector<std::string> options;
        // Each rule is followed by a space, the last one too, because the loop below builds its
        // text that way.
        std::string rules;   // the rules of the findings shown, in order
        std::string counts;  // the start of the last line
        int status;
    } cases[] = {
        {{}, "bad-colour text-after-colour nodes-not-placed ", "1 error, 1 warning, 1 note;", 1},
        {{"--severity=note"}, "bad-colour text-after-colour nodes-not-placed ", "1 error, 1 warning, 1 note;", 1},
        {{"--severity=warning"}, "bad-colour text-after-colour ", "1 error, 1 warning, 0 notes;", 1},
        {{"--severity=error"}, "bad-colour ", "1 error, 0 warnings, 0 notes;", 1},
        {{"--exclude=bad-colour,text-after-colour"}, "nodes-not-placed ", "0 errors, 0 warnings, 1 note;", 0},
        {{"--exclude=bad-colour", "--exclude=nodes-not-placed"},
         "text-after-colour ",
         "0 errors, 1 warning, 0 notes;",
         1},
        {{"--severity=warning", "--exclude=text-after-colour"}, "bad-colour ", "1 error, 0 warnings, 0 notes;", 1},
    };
    for (const Case& c : cases) {
        Outcome outcome = check(scratch, c.options);
        std::string rules;
        // Takes what stands between the last "[" and the "]" that ends the line. With "[" at index
        // 8 of a line of 20 bytes, it starts at 9 and takes 20 - 8 - 2 = 10 bytes, which is the
        // length of "bad-colour".
        for (const std::string& line : linesOf(outcome.output))
            if (isFinding(line)) rules += line.substr(line.rfind('[') + 1, line.size() - line.rfind('[') - 2) + " ";
        const std::string options = c.options.empty() ? "(none)" : c.options[0];
        EXPECT_EQ(rules, c.rules) << options << "\n" << outcome.output;
        // The counts are those of the findings that remain, so an excluded warning is not in them
        // either. The line feed in front ties the match to the start of the summary line.
        EXPECT_NE(outcome.output.find("\nmodcheck: " + c.counts), std::string::npos) << options << "\n"
                                                                                     << outcome.output;
        // A finding that was left out must not decide the status: once the error and the warning
        // are excluded, the note alone gives 0.
        EXPECT_EQ(outcome.exitCode, c.status) << options;
    }
    EXPECT_NE(lineWith(check(scratch).output,
                       {AT + "game/mods:2:1: note: ",
                        "the node of the mod \"caves\" is registered, but the world "
                        "generator places only \"fernwickvale:air\", \"fernwickvale:grass\", \"fernwickvale:dirt\", "
                        "\"fernwickvale:stone\" and \"fernwickvale:bedrock\": no world shows it [nodes-not-placed]"}),
              "");
}

// The findings told past every bound (the full registry, a generator node
// missing) are findings like others for the options.
TEST(ModCheck, ExcludeLeavesOutTheFindingsThatAreAlwaysShown) {
    Scratch scratch;
    std::string crowded;
    for (int i = 0; i < 1005; ++i) crowded += "n" + std::to_string(i) + " #010203\n";
    // One mod alone brings out both: its 1005 nodes are more than the 999 that fit, and since the
    // generator's mod is not listed, none of the generator's nodes is defined.
    writeFolder(scratch, "filler\n", {{"filler", crowded}});
    // First without the exclusion, to be sure that the folder really has both findings; the later
    // checks would otherwise pass for nothing.
    Outcome all = check(scratch, {"--quiet"});
    EXPECT_NE(all.output.find("[registry-full]"), std::string::npos) << all.output;
    EXPECT_NE(all.output.find("[generator-node-missing]"), std::string::npos) << all.output;
    Outcome left = check(scratch, {"--exclude=registry-full,generator-node-missing"});
    EXPECT_EQ(left.exitCode, 0) << left.output;
    EXPECT_EQ(left.output.find(": error: "), std::string::npos) << left.output;
    // The note left is the one about the nodes of "filler" that no world shows. It keeps the
    // status at 0.
    EXPECT_NE(left.output.find("\nmodcheck: 0 errors, 0 warnings, 1 note;"), std::string::npos) << left.output;
    // Raising the severity removes that note too, so the quiet output must be empty.
    EXPECT_EQ(
        check(scratch, {"--severity=warning", "--quiet", "--exclude=registry-full,generator-node-missing"}).output, "");
}

// Paths open from where the checker started, whichever way the folder is
// written; the table's columns stand one under the other whatever bytes the
// names hold.
TEST(ModCheck, PathsAndTheTableAreAsTheReaderSeesThem) {
    Scratch scratch;
    // Names with two-byte characters and with a control byte, which is printed as an escape. Their
    // length in bytes therefore differs from the width they take up in the table.
    writeFolder(scratch, "fernwickvale\nh\xC3\xB6hlen\n",
                {{"fernwickvale", BUNDLED_MOD + "lava #F00\n"},
                 {"h\xC3\xB6hlen",
                  "gr\xC3\xBC\xC3\x9F"
                  "e-aus-der-h\xC3\xB6hle #123456\nw\x01 #654321\n"}});
    // The same folder written plainly, with a slash at its end and with "./" before it. Each
    // spelling must come back in the paths just as it was given.
    for (const std::string& folder : {FOLDER, FOLDER + "/", "./" + FOLDER}) {
        Outcome outcome = run({MODCHECK, folder}, scratch.path());
        // Adds the slash only where there is none, as the checker must, so that "cases/x/" does
        // not become "cases/x//mods".
        const std::string at = folder.back() == '/' ? folder : folder + "/";
        EXPECT_NE(lineWith(outcome.output, {at + "mods/fernwickvale:6:6: error: "}), "") << folder << "\n"
                                                                                         << outcome.output;
        EXPECT_EQ(outcome.output.find("//"), std::string::npos) << folder << "\n" << outcome.output;
    }
    // Each row's colour starts in the same column, counted in characters.
    std::vector<size_t> columns;
    for (const std::string& line : linesOf(check(scratch).output)) {
        const size_t hash = line.find(" #");
        // A row of the table starts with its id, right-aligned in four places.
        if (line.size() < 4 || line[3] < '0' || line[3] > '9' || hash == std::string::npos) continue;
        size_t characters = 0;
        // In UTF-8 a byte of the form 10xxxxxx continues a character, so counting the other bytes
        // counts characters: "h\xC3\xB6hlen" has seven bytes and gives six.
        for (size_t i = 0; i < hash; ++i) characters += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
        columns.push_back(characters);
    }
    // The built-in node, the five bundled ones, lava and the two of the second mod. The number
    // shows that the filter above took each row and nothing else.
    ASSERT_EQ(columns.size(), 9u);
    for (size_t column : columns) EXPECT_EQ(column, columns[0]) << check(scratch).output;
}

TEST(ModCheck, ColourOnlyWhereItIsWanted) {
    Scratch scratch;
    // The error is needed because the test looks for the coloured word "error" in the output.
    writeFolder(scratch, "fernwickvale\n", {{"fernwickvale", BUNDLED_MOD + "lava #FF00\n"}});
    const uint32_t air = bundledColour("air");
    // The background colour is given as three decimal numbers, red from the top byte of the value,
    // then green, then blue. A colour #8EC8F0 would give 142;200;240. The two spaces are the patch
    // that is seen.
    const std::string red = "\x1b[1;31merror\x1b[0m", swatch = "\x1b[48;2;" + std::to_string(air >> 16) + ";" +
                                                               std::to_string(air >> 8 & 0xFF) + ";" +
                                                               std::to_string(air & 0xFF) + "m  \x1b[0m";
    // On a terminal through script(1), which also sets standard input to one;
    // a redirection gives standard output or standard error another kind of file.
    auto onTerminal = [&](const std::string& environment, const std::string& option = "",
                          const std::string& redirection = "") {
        // script runs the command on a terminal of its own, and /dev/null takes the copy it would
        // keep. The redirection stands inside the quoted command, so it changes the checker's
        // descriptors and not those of script.
        return run({"sh", "-c",
                    "env -u COLORTERM -u NO_COLOR " + environment + " script -qec '" + MODCHECK + " " + option + " " +
                        FOLDER + redirection + "' /dev/null"},
                   scratch.path())
            .output;
    };
    struct Case {
        const char* title;
        std::string output;
        // Swatches need colour as well as COLORTERM, so no row has swatches without colour.
        bool colour, swatches;
    } cases[] = {
        {"piped", check(scratch).output, false, false},
        {"piped, always", check(scratch, {"--color=always"}).output, true, false},
        {"always with 24-bit colour", check(scratch, {"--color=always"}, {"COLORTERM=truecolor"}).output, true, true},
        {"a terminal", onTerminal("TERM=xterm"), true, false},
        {"a terminal with 24-bit colour", onTerminal("TERM=xterm COLORTERM=24bit"), true, true},
        {"never on a terminal", onTerminal("TERM=xterm", "--color=never"), false, false},
        {"a dumb terminal", onTerminal("TERM=dumb"), false, false},
        {"a terminal and NO_COLOR", onTerminal("TERM=xterm NO_COLOR=1 COLORTERM=truecolor"), false, false},
        // Colour follows standard output alone, whatever standard error and
        // standard input are.
        {"a pipe, errors on a terminal", onTerminal("TERM=xterm", "", " | cat"), false, false},
        {"a file, errors on a terminal", (onTerminal("TERM=xterm", "", " >out.txt"), scratch.read("out.txt")), false,
         false},
        {"a terminal, errors to a file", onTerminal("TERM=xterm", "", " 2>errors.txt"), true, false},
        {"a terminal, errors to a pipe", onTerminal("TERM=xterm", "", " 2>&1 >/dev/tty | cat"), true, false},
        {"a terminal, input from a file", onTerminal("TERM=xterm", "", " </dev/null"), true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.output.find(red) != std::string::npos, c.colour) << c.title << "\n" << c.output;
        EXPECT_EQ(c.output.find(swatch) != std::string::npos, c.swatches) << c.title << "\n" << c.output;
        // Stricter than the search for the red word: without colour there may be no escape byte at
        // all, and with colour there must be one.
        EXPECT_EQ(c.output.find('\x1b') != std::string::npos, c.colour) << c.title;
    }
}

TEST(ModCheck, QuietShowsTheFindingsAlone) {
    Scratch scratch;
    writeFolder(scratch, "fernwickvale\n", {{"fernwickvale", BUNDLED_MOD + "lava #FF00\n"}});
    Outcome quiet = check(scratch, {"--quiet"});
    EXPECT_EQ(quiet.exitCode, 1);
    std::vector<std::string> lines = linesOf(quiet.output);
    // One line is the whole output, so no summary, table or empty line can be in it, and the next
    // check may use the first entry.
    ASSERT_EQ(lines.size(), 1u) << quiet.output;
    const std::string start = AT + "mods/fernwickvale:6:6: error: ";
    EXPECT_EQ(lines[0].compare(0, start.size(), start), 0) << quiet.output;

    // Past the findings shown, the counts of the rest are findings too.
    std::string list = "fernwickvale\n";
    // Sixty empty lines are ten more than are shown for one file, so this mod has a count to print
    // as well.
    std::vector<std::pair<std::string, std::string>> mods = {{"fernwickvale", BUNDLED_MOD + std::string(60, '\n')}};
    // Ten findings in five nodes each, so that the registry holds them all.
    std::string fiveNodes;
    // Each line has a control byte in its name and a colour of two digits, so five lines make ten
    // findings. 95 such mods add 475 nodes to the 65 of the first mod, which fits in the registry.
    for (int j = 1; j <= 5; ++j) fiveNodes += "n" + std::to_string(j) + "\x01 #FF\n";
    for (int i = 0; i < 95; ++i) {
        list += "k" + std::to_string(i) + "\n";
        mods.push_back({"k" + std::to_string(i), fiveNodes});
    }
    Scratch many;
    writeFolder(many, list, mods);
    // Without the exclusion game/mods would add a note for each of the 95 mods and change the
    // counts below.
    quiet = check(many, {"--quiet", "--exclude=nodes-not-placed"});
    EXPECT_EQ(quiet.exitCode, 1);
    lines = linesOf(quiet.output);
    // 50 findings of the first mod and ten each of 45 others make 500, followed by 50 files
    // counted by name and one line for the rest.
    ASSERT_EQ(lines.size(), 500u + 50u + 1u) << quiet.output;
    // The fernwickvale mod and k0 to k44 show 500; 50 files are counted by
    // name (the fernwickvale mod and k45 to k93), and k94 with the rest.
    const std::string last = AT + "mods/k44:5:3: ";
    // The last finding shown is the control byte at column 3 of the fifth line. The colour of that
    // line, at column 5, has to come earlier in the output.
    EXPECT_EQ(lines[499].compare(0, last.size(), last), 0) << lines[499];
    EXPECT_EQ(lines[500], AT + "mods/fernwickvale: 10 more findings in this file are not shown");
    EXPECT_EQ(lines[501], AT + "mods/k45: 10 more findings in this file are not shown");
    EXPECT_EQ(lines[549], AT + "mods/k93: 10 more findings in this file are not shown");
    EXPECT_EQ(lines[550], "modcheck: 10 more findings in other files are not shown");
}

// The manual page's rules are put in by the build, from the rule list that
// the SARIF log's rules come from too: a rule it leaves out is named. (--help
// prints that list itself, so it is not asked.)
TEST(ModCheck, EveryRuleIsExplainedInTheManualPage) {
    Scratch scratch;
    writeFolder(scratch, "fernwickvale\n", {{"fernwickvale", BUNDLED_MOD}});
    // Text that is not JSON makes the parser throw, and at() throws on a missing key, so a log of
    // another shape fails the test instead of giving an empty list.
    const nlohmann::json log = nlohmann::json::parse(check(scratch, {"--format=sarif"}).output);
    std::vector<std::string> rules;
    for (const nlohmann::json& rule : log.at("runs").at(0).at("tool").at("driver").at("rules"))
        rules.push_back(rule.at("id").get<std::string>());
    const std::string manual = readFile(MODCHECK_MANUAL);
    ASSERT_FALSE(manual.empty());
    // A short or empty list would let the loop below pass without having shown much.
    EXPECT_GT(rules.size(), 10u);
    for (const std::string& id : rules) {
        // In the manual page, each rule id starts a tagged paragraph, its
        // hyphens written as minus signs.
        std::string written;
        // The page is searched as source text, so "bad-colour" has to be looked for as
        // "bad\-colour".
        for (char c : id) written += c == '-' ? std::string("\\-") : std::string(1, c);
        // The line feed after the id makes the match end with it, so a longer id that begins the
        // same way cannot stand in for one that is missing.
        EXPECT_NE(manual.find(".B " + written + "\n"), std::string::npos) << written << " is not in modcheck.6";
    }
}

TEST(ModCheck, TheReadmeShowsWhatItPrints) {
    // Builds the README's example and compares the whole output, so a change to any message or to
    // the layout of the table has to be made in the README too.
    Scratch scratch;
    scratch.makeDirectory("ex/mods");
    scratch.write("ex/game/mods", "fernwickvale\ncaves\n");
    // The bytes matter: two colours are too short, and the last line has no line feed, so bedrock
    // is not registered. The list names "caves" while the file is called "cave".
    scratch.write("ex/mods/fernwickvale", "air #8EC8F0\ngrass #3FA33\ndirt #8B5A2B\nstone #FFF\nbedrock #2A2A2E");
    scratch.write("ex/mods/cave", "");
    const std::string readme = readFile(std::string(SOURCE_DIR) + "/README.md");
    // The example is found by its first finding, including the four spaces of its indentation.
    const size_t start = readme.find("\n    ex/mods/fernwickvale:2:7:");
    ASSERT_NE(start, std::string::npos);
    // The output may hold empty lines of its own, so the search for the empty line that ends the
    // example starts only at the summary line.
    const size_t end = readme.find("\n\n", readme.find("\n    modcheck: ", start));
    std::string shown;
    // Starts behind the line feed that was matched and takes in the one at the end, so the last
    // line is whole. Lines without the indentation, such as empty ones, are kept as they are.
    for (const std::string& line : linesOf(readme.substr(start + 1, end - start)))
        shown += (line.compare(0, 4, "    ") == 0 ? line.substr(4) : line) + "\n";
    // The folder is given as "ex" and the checker starts beside it, so the printed paths are those
    // that the README shows.
    EXPECT_EQ(run({MODCHECK, "ex"}, scratch.path()).output, shown);
}
