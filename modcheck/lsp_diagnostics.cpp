/*
 * Turns a check's findings into the protocol's JSON, grouped by file, and works out which files
 * the editor must hear about. publish converts a result using line texts cached for that one call,
 * compares each file's serialized diagnostics with those it last returned, and gives back the
 * notifications owed. The comparison rests on a map kept between calls, so every returned
 * notification has to be sent, or the editor's view falls behind.
 */
#include "lsp_diagnostics.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "lsp_uri.h"

namespace {

// The protocol's severities.
int severityNumber(Severity severity) {
    switch (severity) {
        case Severity::error: return 1;
        case Severity::warning: return 2;
        case Severity::note: return 3;
    }
    return 3;
}

// The texts of the files a check names, each read once.
class FileTexts {
public:
    explicit FileTexts(const Workspace& folder) : workspace(folder) {}
    // The reference holds only until the next call: asking for a ninth path clears the map and
    // frees the lines of the eight before it.
    const TextLines& lines(const std::string& path) {
        auto found = files.find(path);
        if (found == files.end()) {
            // Each may be as long as a message: only a few are kept at once.
            if (files.size() >= KEPT) files.clear();
            // The text is stored in its map node before the lines are built as views of it. Nodes
            // of a std::map don't move, so the views last as long as the entry.
            auto& file = files[path];
            file.text = workspace.text(path);
            file.lines = std::make_unique<TextLines>(file.text);
            return *file.lines;
        }
        return *found->second.lines;
    }

private:
    struct File {
        std::string text;
        std::unique_ptr<TextLines> lines;  // views text
    };
    static constexpr size_t KEPT = 8;
    const Workspace& workspace;
    std::map<std::string, File> files;
};

// Location lines count from 1 and TextLines from 0, hence the subtraction. A line past the end of
// the text reads as empty and gives an empty range.
Json locationJson(const Workspace& workspace, FileTexts& texts, const Location& location) {
    const TextLines& lines = texts.lines(location.path);
    return {{"uri", workspace.uriOf(location.path)},
            {"range", rangeJson(findingRange(lines.line(location.line - 1), location.line, location.column))}};
}

Json diagnosticOf(const Finding& finding, const Workspace& workspace, FileTexts& texts, const std::string& manual) {
    const RuleInfo& rule = ruleInfo(finding.rule);
    Json where = locationJson(workspace, texts, finding.location);
    Json diagnostic = {{"range", where["range"]},
                       {"severity", severityNumber(finding.severity)},
                       {"code", rule.id},
                       {"source", "modcheck"},
                       {"message", finding.message}};
    if (!manual.empty()) diagnostic["codeDescription"] = {{"href", manual + "#" + rule.id}};
    if (!finding.notes.empty()) {
        Json related = Json::array();
        for (const Note& note : finding.notes)
            related.push_back({{"location", locationJson(workspace, texts, note.location)}, {"message", note.message}});
        diagnostic["relatedInformation"] = std::move(related);
    }
    return diagnostic;
}

// The diagnostics of a check by file.
std::map<std::string, Json> diagnosticsByFile(const CheckResult& result, const Workspace& workspace,
                                              const std::string& manual) {
    std::map<std::string, Json> byFile;
    FileTexts texts(workspace);
    for (const Finding& finding : result.findings) {
        auto& list = byFile[finding.location.path];
        if (list.is_null()) list = Json::array();
        list.push_back(diagnosticOf(finding, workspace, texts, manual));
    }
    return byFile;
}

}  // namespace

std::string manualUri() {
    char program[PATH_MAX];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) return "";
    std::string folder(program, static_cast<size_t>(length));
    // Keeps the last slash, so that a page name can be appended directly: "/a/b/modcheck" becomes
    // "/a/b/".
    folder.erase(folder.rfind('/') + 1);
    // In a build folder the page lies beside the program; installed, the
    // program is PREFIX/lib/games/fernwickvale/modcheck.
    for (const char* page : {"modcheck.6", "../../../share/man/man6/modcheck.6.gz"}) {
        char resolved[PATH_MAX];
        // realpath fails for a path that does not exist, so this both tests for the page and
        // removes the ".." steps from its name.
        if (realpath((folder + page).c_str(), resolved) != nullptr) return fileUri(resolved);
    }
    return "";
}

Json diagnosticOf(const Finding& finding, const Workspace& workspace, const std::string& manual) {
    FileTexts texts(workspace);
    return diagnosticOf(finding, workspace, texts, manual);
}

std::vector<Json> DiagnosticsPublisher::publish(const CheckResult& result, const Workspace& workspace,
                                                const std::string& changed) {
    std::map<std::string, Json> now = diagnosticsByFile(result, workspace, manual);
    // A file whose last finding has gone is in published but not in now. Taking both sets lets it
    // get the empty array that clears its marks in the editor.
    std::set<std::string> paths;
    for (const auto& file : now) paths.insert(file.first);
    for (const auto& file : published) paths.insert(file.first);
    if (!changed.empty()) paths.insert(changed);
    std::vector<Json> notifications;
    for (const std::string& path : paths) {
        const auto found = now.find(path);
        const Json diagnostics = found == now.end() ? Json::array() : found->second;
        std::string text = dumped(diagnostics);
        const auto before = published.find(path);
        // A file with no earlier entry counts as having had an empty list, so one without findings
        // stays silent unless it is the file that changed.
        const bool same = before == published.end() ? diagnostics.empty() : before->second == text;
        if (!same || path == changed) {
            Json params = {{"uri", workspace.uriOf(path)}, {"diagnostics", diagnostics}};
            // The version of the open text they were found in.
            if (workspace.version(path) >= 0) params["version"] = workspace.version(path);
            notifications.push_back(std::move(params));
        }
        if (diagnostics.empty())
            published.erase(path);
        else
            published[path] = std::move(text);
    }
    return notifications;
}
