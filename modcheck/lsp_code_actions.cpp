/*
 * Turns the checker's fixes into code actions that an editor can apply. quickFixes makes one
 * action per fix on the chosen lines, and allSafeFixes makes a single action from a plan of all
 * safe fixes together. Both gather edits per file plus a list of renames and pass them to
 * workspaceEdit, which shapes them to what the editor supports. A null edit means that the editor
 * cannot apply it, and the action is then not offered.
 */
#include "lsp_code_actions.h"

#include <cctype>
#include <map>
#include <vector>

#include "fix_plan.h"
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
    // toupper is undefined for negative values, which a plain char above 127 can be, so the byte
    // goes through unsigned char first.
    if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    if (ruleInfo(finding.rule).fix != FixSafety::safe) title += " (changes what the programs load or name)";
    return title;
}

// The fix as a workspace edit, or null when the editor cannot apply it.
// The edits of each file (in the order given) and the renames after them,
// as a workspace edit the editor applies.
Json workspaceEdit(const std::vector<std::string>& order, std::map<std::string, Json>& edits,
                   const std::vector<FixPlan::Rename>& renames, const Workspace& workspace,
                   const EditSupport& support) {
    // Without its rename a fix would be half done, so the whole edit is refused and its text edits
    // go with it.
    if (!renames.empty() && !(support.documentChanges && support.renames)) return nullptr;
    if (!support.documentChanges) {
        Json changes = Json::object();
        for (const std::string& path : order) changes[workspace.uriOf(path)] = edits[path];
        return {{"changes", changes}};
    }
    Json changes = Json::array();
    for (const std::string& path : order) {
        // A version lets the editor refuse edits made for an older text. Where the workspace has
        // none, null is sent, which the protocol allows.
        const int version = workspace.version(path);
        changes.push_back(
            {{"textDocument", {{"uri", workspace.uriOf(path)}, {"version", version < 0 ? Json() : Json(version)}}},
             {"edits", edits[path]}});
    }
    // The editor carries out documentChanges in order, so the edits above still find each file
    // under its old name.
    for (const FixPlan::Rename& rename : renames)
        changes.push_back(
            {{"kind", "rename"}, {"oldUri", workspace.uriOf(rename.from)}, {"newUri", workspace.uriOf(rename.to)}});
    return {{"documentChanges", changes}};
}

// One fix as a workspace edit, or null when the editor cannot apply it.
Json fixEdit(const Fix& fix, const Workspace& workspace, const EditSupport& support) {
    std::vector<std::string> order;  // the files in the order the fix first names them
    std::map<std::string, Json> edits;
    std::map<std::string, std::string> texts;
    for (const TextEdit& edit : fix.edits) {
        // The text is kept once per file, at its first edit. All positions of the fix then refer
        // to that same text, as the protocol expects of edits sent together.
        if (texts.try_emplace(edit.path, workspace.text(edit.path)).second) {
            order.push_back(edit.path);
            edits[edit.path] = Json::array();
        }
        const TextLines lines(texts[edit.path]);
        edits[edit.path].push_back(
            {{"range", rangeJson({protocolPosition(lines, edit.start), protocolPosition(lines, edit.end)})},
             {"newText", edit.text}});
    }
    std::vector<FixPlan::Rename> renames;
    if (fix.renames()) renames.push_back({fix.renameFrom, fix.renameTo});
    return workspaceEdit(order, edits, renames, workspace, support);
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
        // Only the place of the finding is compared with the range. Its fix may still edit other
        // files.
        if (!finding.fix || finding.location.path != path || line < range.start.line || line > lastLine) continue;
        Json edit = fixEdit(*finding.fix, workspace, support);
        if (edit.is_null()) continue;
        actions.push_back({{"title", titleOf(finding)},
                           {"kind", "quickfix"},
                           {"diagnostics", Json::array({diagnosticOf(finding, workspace, manual)})},
                           {"isPreferred", ruleInfo(finding.rule).fix == FixSafety::safe},
                           {"edit", std::move(edit)}});
    }
    return actions;
}

Json allSafeFixes(const CheckResult& result, const Workspace& workspace, const EditSupport& support) {
    const FixPlan plan =
        planFixes(result, safelyFixed, [&workspace](const std::string& path) { return workspace.openText(path); });
    std::vector<std::string> order;
    std::map<std::string, Json> edits;
    for (const FixedFile& file : plan.files) {
        if (file.after == file.before) continue;
        const TextLines lines(file.before);
        const int last = lines.count() - 1;
        const ProtocolRange whole = {{0, 0}, {last, utf16Units(lines.line(last))}};
        order.push_back(file.path);
        edits[file.path] = Json::array({{{"range", rangeJson(whole)}, {"newText", file.after}}});
    }
    if (order.empty() && plan.renames.empty()) return nullptr;
    // One rename that the editor cannot make withholds the whole action, the edits of other files
    // included.
    Json edit = workspaceEdit(order, edits, plan.renames, workspace, support);
    if (edit.is_null()) return nullptr;
    return {{"title", "Apply every safe fix, as modcheck --fix does"}, {"kind", "source.fixAll"}, {"edit", edit}};
}
