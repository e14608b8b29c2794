#include "findings.h"

bool FileFindings::showsNext() const {
    return shown < SHOWN_PER_FILE && result.findings.size() < static_cast<size_t>(SHOWN_IN_ALL);
}

int FileFindings::add(Rule rule, Severity severity, int line, int column, std::string message) {
    ++result.counts[static_cast<int>(severity)];
    if (!showsNext()) {
        ++hidden;
        return -1;
    }
    ++shown;
    result.findings.push_back({rule, severity, {path, line, column}, std::move(message), {}});
    return static_cast<int>(result.findings.size()) - 1;
}

int FileFindings::addAlwaysShown(Rule rule, int line, int column, std::string message) {
    ++result.counts[static_cast<int>(ruleInfo(rule).severity)];
    ++shown;
    result.findings.push_back({rule, ruleInfo(rule).severity, {path, line, column}, std::move(message), {}});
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
    if (result.hidden.size() < static_cast<size_t>(SHOWN_PER_FILE))
        result.hidden.push_back({path, hidden});
    else
        result.hiddenElsewhere += hidden;
    hidden = 0;
}
