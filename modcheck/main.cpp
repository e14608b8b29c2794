// modcheck: tells a mod author what the server and the client will make of a
// game folder's mod list and mod files, with the programs' own reading code.
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check.h"
#include "fix_plan.h"
#include "fix_writer.h"
#include "lsp_run.h"
#include "output_stream.h"
#include "report.h"
#include "rules.h"
#include "sarif.h"
#include "standard_streams.h"
#include "text.h"
#include "unified_diff.h"

namespace {

// Ends with the heading "Rules:", since printUsage adds the lines under it from the table RULES.
const char* const USAGE =
    "Usage: modcheck [--quiet] [--color=WHEN] [--format=FORMAT] [--severity=LEVEL]\n"
    "                [--exclude=RULE[,RULE...]] [--fix [--dry-run]] [FOLDER]\n"
    "       modcheck --lsp [FOLDER]\n"
    "Reads game/mods and every mod it lists in FOLDER (by default the current\n"
    "folder) as the server and the client read them, and prints:\n"
    "  one line per finding, as PATH:LINE:COLUMN: SEVERITY: MESSAGE [RULE],\n"
    "  with PATH as it opens from the current folder, and notes under it;\n"
    "  the nodes the programs will register, by id (the ids world/map stores);\n"
    "  a last line with the counts.\n"
    "Writes nothing into the folder, unless --fix is given.\n"
    "\n"
    "  --quiet          only the findings: no table, nothing for a clean folder\n"
    "  --color=WHEN     colour the severities: auto (on a terminal, unless\n"
    "                   NO_COLOR is set), always or never\n"
    "  --format=FORMAT  text (the default) or sarif (SARIF 2.1.0)\n"
    "  --severity=LEVEL leave out findings below LEVEL: note (the default),\n"
    "                   warning or error\n"
    "  --exclude=RULE[,RULE...]\n"
    "                   leave out the findings of these rules\n"
    "  --fix            mend the findings whose fixes are safe (the rules marked\n"
    "                   \"fix\" below; findings left out are not mended): each\n"
    "                   changed file is written aside and put in place whole, its\n"
    "                   mode kept; prints each fix made, then the findings left.\n"
    "                   A file that changed while it was checked, or that is a\n"
    "                   link, is left alone. Findings past those shown are\n"
    "                   mended by another run\n"
    "  --dry-run        with --fix: print the changes as a unified diff and\n"
    "                   write nothing\n"
    "  --lsp            serve an editor as a language server (LSP 3.17 on standard\n"
    "                   input and output) on the workspace folder it names, or\n"
    "                   on FOLDER: the findings of the open texts as they stand\n"
    "                   and of the other files on disk, their quick fixes (the\n"
    "                   safe ones preferred, and all of those at once, as --fix\n"
    "                   makes them; a rename for editors that apply renames),\n"
    "                   colour swatches written back as #RRGGBB, mod names\n"
    "                   completed in game/mods, a node's full name, id and\n"
    "                   placement on hover\n"
    "  --help, --version\n"
    "\n"
    "Severities: error (the world will not show what the files seem to say),\n"
    "warning (registered, but not as the line seems to say, or fragile), note\n"
    "(worth knowing, changes nothing). Findings left out are neither shown nor\n"
    "counted. Exit status: 0 nothing or notes only, 1 an error or a warning\n"
    "(after --fix: among the findings left, or a file left alone), 2 a wrong\n"
    "invocation, output that could not be written (a full disk, a closed pipe)\n"
    "or a fixed file that could not be written. With --lsp: 0 once the editor\n"
    "has asked for shutdown, 1 when exit or the input's end comes without it,\n"
    "2 when the output cannot be written. Messages past 4 MiB are skipped\n"
    "unread.\n"
    "\n"
    "Rules:\n";

// Prints USAGE and then one line per entry of RULES, so the help follows the rule table by itself.
// The "fix" column is filled only where the rule's fix is FixSafety::safe.
void printUsage(FILE* out) {
    fputs(USAGE, out);
    for (int i = 0; i < RULE_COUNT; ++i)
        fprintf(out, "  %-22s %-7s %-3s  %s\n", RULES[i].id, severityName(RULES[i].severity),
                RULES[i].fix == FixSafety::safe ? "fix" : "", RULES[i].summary);
}

// Returns the status so that callers can say why and end in one return statement.
int wrongInvocation(const std::string& why) {
    fprintf(stderr, "modcheck: %s\nTry 'modcheck --help'.\n", why.c_str());
    return 2;
}

// A variable that is set but empty counts as absent: "NO_COLOR=" leaves colours on.
bool environmentHas(const char* name) {
    const char* value = getenv(name);
    return value != nullptr && *value != '\0';
}

// The status, unless the output could not be written in full (a full disk,
// a closed pipe): then that is said, with the failed write's reason, and the
// status is 2.
int written(OutputStream& output, int status) {
    // The result goes to strerror, so it is an error number, with 0 for success. The callers
    // return straight after this, so no output follows the finish.
    const int error = output.finish();
    if (error == 0) return status;
    fprintf(stderr, "modcheck: cannot write the output: %s\n", strerror(error));
    return 2;
}

// What the command line asks for. folder stays empty when none is given; once readArguments has
// entered it, it serves only to build the prefix of the paths shown.
struct Options {
    std::string folder;
    std::string colour = "auto";
    std::string format = "text";
    bool quiet = false;
    bool fix = false, dryRun = false;
    bool languageServer = false;
    CheckOptions check;
};

// Reads --severity's level; false when there is no such level.
bool readSeverity(const std::string& level, Severity& least) {
    // Compares with severityName's own words, so the option takes the same names that the help
    // prints.
    for (Severity severity : {Severity::note, Severity::warning, Severity::error})
        if (level == severityName(severity)) {
            least = severity;
            return true;
        }
    return false;
}

// Reads --exclude's comma-separated rule ids; returns the first that names
// no rule, or "" when every one does.
std::string readExcluded(const std::string& ids, CheckOptions& check) {
    size_t start = 0;
    while (true) {
        // Without a further comma, find gives npos and min makes that the end of the text. For
        // "a,b" the ids lie at 0 to 1 and 2 to 3, and the loop ends because 3 is the size.
        const size_t end = std::min(ids.find(',', start), ids.size());
        const std::string id = ids.substr(start, end - start);
        const RuleInfo* rule = ruleNamed(id);
        // An empty id, as after the comma in "a,", is told as a pair of quotes, because an empty
        // return means that every id was found.
        if (rule == nullptr) return id.empty() ? "\"\"" : id;
        // Marks are only added, so several --exclude options add up.
        check.excluded[ruleIndex(rule->rule)] = true;
        if (end == ids.size()) return "";
        start = end + 1;
    }
}

// Reads the arguments into options; returns -1 to go on, or the status to
// end with (after --help or --version, or for a wrong invocation).
int readArguments(int argc, char** argv, Options& options, OutputStream& output) {
    bool folderGiven = false;
    // Arguments count in their order: --help or --version ends the run before later ones are
    // looked at, and a repeated --color or --format keeps its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            printUsage(output.stream());
            return written(output, 0);
        }
        if (argument == "--version") {
            fprintf(output.stream(), "modcheck %s\n", FERNWICKVALE_VERSION);
            return written(output, 0);
        }
        if (argument == "--quiet" || argument == "-q") {
            options.quiet = true;
        } else if (argument == "--fix") {
            options.fix = true;
        } else if (argument == "--dry-run") {
            options.dryRun = true;
        } else if (argument == "--lsp") {
            options.languageServer = true;
        } else if (startsWith(argument, "--color=")) {
            // 8 is the length of "--color="; the options below cut off their own prefixes in the
            // same way.
            options.colour = argument.substr(8);
            if (options.colour != "auto" && options.colour != "always" && options.colour != "never")
                return wrongInvocation("--color takes auto, always or never, not " + options.colour);
        } else if (startsWith(argument, "--format=")) {
            options.format = argument.substr(9);
            if (options.format != "text" && options.format != "sarif")
                return wrongInvocation("--format takes text or sarif, not " + options.format);
        } else if (startsWith(argument, "--severity=")) {
            const std::string level = argument.substr(11);
            if (!readSeverity(level, options.check.least))
                return wrongInvocation("--severity takes note, warning or error, not " + level);
        } else if (startsWith(argument, "--exclude=")) {
            const std::string unknown = readExcluded(argument.substr(10), options.check);
            if (!unknown.empty()) return wrongInvocation("--exclude: there is no rule " + unknown);
        } else if (!argument.empty() && argument[0] == '-') {
            return wrongInvocation("unknown option " + argument);
        } else if (folderGiven) {
            return wrongInvocation("at most one folder is given");
        } else {
            // An empty argument lands here too, and chdir refuses it below. That is why
            // folderGiven, and not an empty folder, tells whether one was given.
            options.folder = argument;
            folderGiven = true;
        }
    }
    // Combinations are checked after the loop, so the options may come in either order.
    if (options.dryRun && !options.fix) return wrongInvocation("--dry-run goes with --fix");
    if (options.fix && options.format != "text") return wrongInvocation("--fix prints text, not " + options.format);
    // Entered only once the options are known to be good. From here on, relative paths start in
    // the game folder.
    if (folderGiven && chdir(options.folder.c_str()) != 0) {
        // Kept at once, since building the message could change errno before strerror reads it.
        const int error = errno;
        return wrongInvocation("cannot enter the folder " + options.folder + ": " + strerror(error));
    }
    return -1;
}

// Decides the colours from the option and the environment. "always" overrides the terminal,
// NO_COLOR and TERM; "auto" needs a terminal on standard output, no NO_COLOR and a TERM other than
// "dumb". An unset TERM does not turn colours off.
TextStyle textStyle(const Options& options) {
    TextStyle style;
    const char* term = getenv("TERM");
    style.colour =
        options.colour == "always" || (options.colour == "auto" && isatty(STDOUT_FILENO) &&
                                       !environmentHas("NO_COLOR") && !(term != nullptr && strcmp(term, "dumb") == 0));
    // Swatches need 24-bit colour, which terminals announce in COLORTERM, and they go whenever
    // colours are off.
    const char* depth = getenv("COLORTERM");
    style.swatches =
        style.colour && depth != nullptr && (strcmp(depth, "truecolor") == 0 || strcmp(depth, "24bit") == 0);
    style.quiet = options.quiet;
    return style;
}

// Notes do not count: three notes give 0, while one warning among them gives 1.
int findingsStatus(const CheckResult& result) {
    return result.count(Severity::error) + result.count(Severity::warning) > 0 ? 1 : 0;
}

// Whether every file that the fix edits was written.
bool fixWritten(const Fix& fix, const WrittenFixes& done) {
    // A fix can edit several files, so it counts as made only when none of them was left alone or
    // failed. One that touches no file gives false.
    std::vector<std::string> paths;
    for (const TextEdit& edit : fix.edits) paths.push_back(edit.path);
    // A rename also has to put a file at its new path.
    if (fix.renames()) paths.push_back(fix.renameTo);
    for (const std::string& path : paths)
        if (std::find(done.written.begin(), done.written.end(), path) == done.written.end()) return false;
    return !paths.empty();
}

// --fix: the safe fixes of the folder made, or shown as a diff.
int fixFolder(const Options& options, OutputStream& output) {
    const std::string prefix = startedFrom(options.folder);
    FolderSnapshot snapshot;
    // Taken before the check reads the files, so that writeFixes can tell a file that changed in
    // the meantime and leave it alone.
    snapshot.take();
    const CheckResult before = checkGameFolder(options.check);
    const FixPlan plan = planFixes(before, safelyFixed);
    FILE* out = output.stream();
    if (options.dryRun) {
        for (const FixedFile& file : plan.files) {
            // A file's lines may hold NUL bytes.
            const std::string diff = unifiedDiff(file.before, file.after, prefix + file.path);
            fwrite(diff.data(), 1, diff.size(), out);
        }
        // Nothing was written, so the status speaks of the findings as they stand, including those
        // that the diff would mend.
        return written(output, findingsStatus(before));
    }
    const WrittenFixes done = writeFixes(plan, snapshot);
    bool told = false;
    // The indexes point into before.findings, so before has to stay as it is until this loop ends,
    // though the folder is checked again below.
    for (int index : plan.applied) {
        const Finding& finding = before.findings[index];
        // A fix that did not reach the disk is not told as made; the second check finds its cause
        // again.
        if (!fixWritten(*finding.fix, done)) continue;
        told = true;
        fprintf(out, "%s:%d:%d: fixed: %s [%s]\n", shownPath(prefix + finding.location.path).c_str(),
                finding.location.line, finding.location.column, finding.fix->description.c_str(),
                ruleInfo(finding.rule).id);
    }
    // These go to stderr, which keeps standard output to the fixes made and the findings left.
    for (const WrittenFixes::LeftAlone& alone : done.leftAlone)
        fprintf(stderr, "modcheck: %s %s: left alone, with its findings\n", shownPath(prefix + alone.path).c_str(),
                alone.why.c_str());
    for (const std::string& failure : done.failures)
        fprintf(stderr, "modcheck: cannot write %s\n", shownPath(prefix + failure).c_str());
    // The empty line parts the fixes from the findings, so it is needed only when a fix was told.
    if (told && !options.quiet) fputc('\n', out);
    // Read again from the disk, because the fixes move lines and columns and can change what other
    // lines register, so the earlier findings no longer fit the files.
    const CheckResult after = checkGameFolder(options.check);
    writeText(out, after, prefix, textStyle(options));
    // A file left alone gives at least 1 even when only notes remain; a failed write then raises
    // the status to 2, whatever the findings are.
    int status = std::max(findingsStatus(after), done.leftAlone.empty() ? 0 : 1);
    if (!done.failures.empty()) status = 2;
    return written(output, status);
}

}  // namespace

int main(int argc, char** argv) {
    if (!openStandardStreams()) return 2;
    // A reader that closes the pipe early (modcheck | head) makes a write
    // fail, as a full disk does, and modcheck says so and exits 2 rather than
    // dying of the signal.
    (void)signal(SIGPIPE, SIG_IGN);
    OutputStream output;
    if (output.stream() == nullptr) return written(output, 2);
    Options options;
    const int status = readArguments(argc, argv, options, output);
    // Only -1 goes on. 0 is a final status too, as after --help.
    if (status >= 0) return status;
    // The folder is "." because readArguments has already entered the one given. This comes before
    // the branches for --fix and --format, so those do nothing here.
    if (options.languageServer) return written(output, runLanguageServer(output.stream(), "."));

    if (options.fix) return fixFolder(options, output);
    CheckResult result = checkGameFolder(options.check);
    if (options.format == "sarif") {
        char here[PATH_MAX];
        // SARIF gets the absolute path of the game folder, which getcwd tells because the folder
        // is already the working directory, or "" when it cannot be told. The text report instead
        // takes a prefix, so that its paths open from where modcheck was started.
        writeSarif(output.stream(), result, getcwd(here, sizeof here) != nullptr ? here : "", FERNWICKVALE_VERSION);
    } else {
        writeText(output.stream(), result, startedFrom(options.folder), textStyle(options));
    }
    return written(output, findingsStatus(result));
}
