#include "lsp_code_actions.h"

#include <cctype>
#include <map>
#include <vector>

#include "lsp_diagnostics.h"

namespace {

// Where an edit's byte place falls in a file, as editors count it.
ProtocolPosition protocolPosition(const TextLines& lines, const Position& place) {
    const std::string_view line = lines.line(place.line - 1);
    const size_t bytes = place.column > 0 ? static_cast<size_t>(place.column - 1) : 0;
    return {place.line - 1, utf16Units(line.substr(0, bytes))};
}

std::string titleOf(const Finding& finding) {
    std::string title = finding.fix->description;
    if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    if (ruleInfo(finding.rule).fix != FixSafety::safe) title += " (changes what the programs load or name)";
    return title;
}

// The fix as a workspace edit, or null when the editor cannot apply it.
Json workspaceEdit(const Fix& fix, const Workspace& workspace, const EditSupport& support) {
    if (fix.renames() && !(support.documentChanges && support.renames)) return nullptr;
    std::vector<std::string> order;  // the files in the order the fix first names them
    std::map<std::string, Json> edits;
    std::map<std::string, std::string> texts;
    for (const TextEdit& edit : fix.edits) {
        if (texts.try_emplace(edit.path, workspace.text(edit.path)).second) {
            order.push_back(edit.path);
            edits[edit.path] = Json::array();
        }
        const TextLines lines(texts[edit.path]);
        edits[edit.path].push_back(
            {{"range", rangeJson({protocolPosition(lines, edit.start), protocolPosition(lines, edit.end)})},
             {"newText", edit.text}});
    }
    if (!support.documentChanges) {
        Json changes = Json::object();
        for (const std::string& path : order) changes[workspace.uriOf(path)] = edits[path];
        return {{"changes", changes}};
    }
    Json changes = Json::array();
    for (const std::string& path : order) {
        const int version = workspace.version(path);
        changes.push_back(
            {{"textDocument", {{"uri", workspace.uriOf(path)}, {"version", version < 0 ? Json() : Json(version)}}},
             {"edits", edits[path]}});
    }
    if (fix.renames())
        changes.push_back({{"kind", "rename"},
                           {"oldUri", workspace.uriOf(fix.renameFrom)},
                           {"newUri", workspace.uriOf(fix.renameTo)}});
    return {{"documentChanges", changes}};
}

}  // namespace

Json quickFixes(const CheckResult& result, const Workspace& workspace, const std::string& path,
                const ProtocolRange& range, const EditSupport& support, const std::string& manual) {
    // A range that ends at the start of a line (a whole line selected) ends before it.
    const int lastLine =
        range.end.line > range.start.line && range.end.character == 0 ? range.end.line - 1 : range.end.line;
    Json actions = Json::array();
    for (const Finding& finding : result.findings) {
        const int line = finding.location.line - 1;
        if (!finding.fix || finding.location.path != path || line < range.start.line || line > lastLine) continue;
        Json edit = workspaceEdit(*finding.fix, workspace, support);
        if (edit.is_null()) continue;
        actions.push_back({{"title", titleOf(finding)},
                           {"kind", "quickfix"},
                           {"diagnostics", Json::array({diagnosticOf(finding, workspace, manual)})},
                           {"isPreferred", ruleInfo(finding.rule).fix == FixSafety::safe},
                           {"edit", std::move(edit)}});
    }
    return actions;
}
