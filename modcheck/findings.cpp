/*
 * Sorts the findings of one file into those kept with their text and those that are only a number.
 * The add methods first drop what the options leave out, then count the finding by severity, and
 * only then decide whether it is stored. The index they return is how addNote and addFix reach a
 * stored finding later, and -1 passes through both harmlessly. finish must come last, since until
 * then the hidden count lives only in this object.
 */
#include "findings.h"

#include <limits.h>

#include "input.h"

bool FileFindings::showsNext() const {
    return shown < SHOWN_PER_FILE && result.findings.size() < static_cast<size_t>(SHOWN_IN_ALL);
}

bool FileFindings::wanted(Rule rule, Severity severity) const {
    return severity >= result.options.least && !result.options.excluded[ruleIndex(rule)];
}

// The severity count goes up before the bounds are tested, so totals include hidden findings. With
// 50 already shown, the 51st raises counts and hidden but stores nothing.
int FileFindings::add(Rule rule, Severity severity, int line, int column, std::string message) {
    if (!wanted(rule, severity)) return -1;
    ++result.counts[static_cast<int>(severity)];
    if (!showsNext()) {
        ++hidden;
        return -1;
    }
    ++shown;
    result.findings.push_back({rule, severity, {path, line, column}, std::move(message), {}, std::nullopt});
    return static_cast<int>(result.findings.size()) - 1;
}

// Skips showsNext but still raises shown, so it uses up one of the file's places for ordinary
// findings.
int FileFindings::addAlwaysShown(Rule rule, int line, int column, std::string message) {
    const Severity severity = ruleInfo(rule).severity;
    if (!wanted(rule, severity)) return -1;
    ++result.counts[static_cast<int>(severity)];
    ++shown;
    result.findings.push_back({rule, severity, {path, line, column}, std::move(message), {}, std::nullopt});
    return static_cast<int>(result.findings.size()) - 1;
}

int FileFindings::add(Rule rule, int line, int column, std::string message) {
    return add(rule, ruleInfo(rule).severity, line, column, std::move(message));
}

// A file read again adds to its count; past a bound of files, one count
// stands for the rest.
void FileFindings::finish() {
    if (hidden == 0) return;
    for (HiddenFindings& entry : result.hidden)
        if (entry.path == path) {
            entry.count += hidden;
            hidden = 0;
            return;
        }
    // The bound on shown findings per file also limits how many files are named here.
    if (result.hidden.size() < static_cast<size_t>(SHOWN_PER_FILE))
        result.hidden.push_back({path, hidden});
    else
        result.hiddenElsewhere += hidden;
    // Back to zero, so that a second finish does not add the same findings twice.
    hidden = 0;
}

int findingAt(const CheckResult& result, const std::string& path, int line) {
    for (size_t i = 0; i < result.findings.size(); ++i)
        if (result.findings[i].location.path == path && result.findings[i].location.line == line)
            return static_cast<int>(i);
    return -1;
}

void addNote(CheckResult& result, int finding, Note note) {
    if (finding >= 0) result.findings[finding].notes.push_back(std::move(note));
}

void addFix(CheckResult& result, int finding, const Fix& fix) {
    if (finding >= 0) result.findings[finding].fix = fix;
}

int column(size_t bytes) { return bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes); }

// The return value alone cannot tell a whole read from a stopped one, because add also gives -1
// for a finding that is hidden or left out; stopped is set before that.
int reportCutShort(FileFindings& report, int readError, int line, bool& stopped) {
    std::string reason = cutShortReason(readError);
    stopped = !reason.empty();
    if (!stopped) return -1;
    return report.add(Rule::readStopped, line, 1,
                      "reading stopped here: " + reason + "; the programs read only what came before");
}
