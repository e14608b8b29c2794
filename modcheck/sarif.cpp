#include "sarif.h"

#include <limits.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "input.h"
#include "text.h"

namespace {

// Keys in the order written, as SARIF's own examples give them.
using Json = nlohmann::ordered_json;

const char* const SCHEMA = "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

// Where the man page is, for readers that open man: references.
const char* const MANUAL = "man:modcheck(6)";
const char* const RULES_IN_MANUAL = "man:modcheck(6)#RULES";
// The id of the checked game folder, which every location is relative to.
const char* const FOLDER_ID = "GAMEFOLDER";

// A reference to a path: every byte but the unreserved ones and "/"
// percent-encoded, so any file name survives; an absolute path is a file:
// URI. Consumers decode URIs as UTF-8, so a name that is not UTF-8 is given
// as decoders show it, each broken sequence as U+FFFD: the URI then decodes
// everywhere, though it no longer opens the file (the message names its
// bytes as \xHH).
std::string uri(std::string_view path) {
    std::string out = !path.empty() && path[0] == '/' ? "file://" : "";
    for (char c : replacedUtf8(path)) {
        unsigned char byte = static_cast<unsigned char>(c);
        bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += c;
        } else {
            char escape[4];
            snprintf(escape, sizeof escape, "%%%02X", byte);
            out += escape;
        }
    }
    return out;
}

const char* level(Severity severity) { return severityName(severity); }

// Where each location is in a file: (line, column in bytes) -> column in characters.
using Columns = std::map<std::pair<int, int>, int>;

// SARIF counts columns in characters, the checker in bytes: each file is
// read once more, up to its last location, to count the characters before
// each one past the first. A file that cannot be read keeps its columns in
// bytes.
std::map<std::string, Columns> characterColumns(const CheckResult& result) {
    std::map<std::string, Columns> files;
    auto need = [&](const Location& at) {
        if (at.column > 1) files[at.path][{at.line, at.column}] = at.column;
    };
    for (const Finding& finding : result.findings) {
        need(finding.location);
        for (const Note& note : finding.notes) need(note.location);
        if (!finding.fix) continue;
        for (const TextEdit& edit : finding.fix->edits) {
            need({edit.path, edit.start.line, edit.start.column});
            need({edit.path, edit.end.line, edit.end.column});
        }
    }
    for (auto& file : files) {
        InputOpening opening = openInputQuietly(file.first);
        if (opening.file == nullptr) continue;
        auto next = file.second.begin();
        int line = 1;
        long long column = 1;  // a line may be longer than an int counts
        CharacterCounter characters;
        auto counted = [&](long long bytesAfter) {
            long long count = static_cast<long long>(characters.count()) + 1 + bytesAfter;
            return static_cast<int>(std::min<long long>(INT_MAX, count));
        };
        for (int c; next != file.second.end() && (c = getc(opening.file.get())) != EOF;) {
            for (; next != file.second.end() && next->first.first == line && next->first.second <= column; ++next)
                next->second = counted(next->first.second - column);
            if (c == '\n') {
                // Locations past the end of their line keep their count.
                for (; next != file.second.end() && next->first.first == line; ++next)
                    next->second = counted(next->first.second - column);
                ++line, column = 1;
                characters = CharacterCounter();
            } else {
                characters.add(static_cast<char>(c));
                ++column;
            }
        }
    }
    return files;
}

int characterColumn(const Location& at, const std::map<std::string, Columns>& columns) {
    return at.column > 1 ? columns.at(at.path).at({at.line, at.column}) : 1;
}

Json artifact(const std::string& path) { return {{"uri", uri(path)}, {"uriBaseId", FOLDER_ID}}; }

Json physicalLocation(const Location& at, const std::map<std::string, Columns>& columns) {
    return {{"artifactLocation", artifact(at.path)},
            {"region", {{"startLine", at.line}, {"startColumn", characterColumn(at, columns)}}}};
}

const char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned long group = 0;
        for (size_t j = 0; j < 3; ++j)
            group = group << 8 | (i + j < bytes.size() ? static_cast<unsigned char>(bytes[i + j]) : 0);
        for (size_t j = 0; j < 4; ++j) out += j <= bytes.size() - i ? BASE64[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
    return out;
}

// SARIF has no rename: a fix that renames a file says so in its description,
// and carries its text edits (those of game/mods) alone; a fix without a
// text edit has no place in SARIF's fixes, and its message says it.
Json fixOf(const Finding& finding, const std::map<std::string, Columns>& columns) {
    const Fix& fix = *finding.fix;
    Json changes = Json::array();
    for (const TextEdit& edit : fix.edits) {
        Json replaced = {{"deletedRegion",
                          {{"startLine", edit.start.line},
                           {"startColumn", characterColumn({edit.path, edit.start.line, edit.start.column}, columns)},
                           {"endLine", edit.end.line},
                           {"endColumn", characterColumn({edit.path, edit.end.line, edit.end.column}, columns)}}}};
        // Text that is not UTF-8 (a name's own bytes) goes as its bytes.
        replaced["insertedContent"] =
            validUtf8(edit.text) ? Json{{"text", edit.text}} : Json{{"binary", base64(edit.text)}};
        auto same = std::find_if(changes.begin(), changes.end(),
                                 [&](const Json& change) { return change["artifactLocation"] == artifact(edit.path); });
        if (same == changes.end())
            changes.push_back({{"artifactLocation", artifact(edit.path)}, {"replacements", Json::array({replaced})}});
        else
            (*same)["replacements"].push_back(replaced);
    }
    return {{"description", {{"text", fix.description}}},
            {"artifactChanges", changes},
            {"properties", {{"safe", ruleInfo(finding.rule).fix == FixSafety::safe}}}};
}

// A fix in SARIF needs a text edit, and the files it edits named by URIs
// that open them: a name that is not UTF-8 has none.
bool fixable(const Finding& finding) {
    if (!finding.fix || finding.fix->edits.empty()) return false;
    for (const TextEdit& edit : finding.fix->edits)
        if (!validUtf8(edit.path)) return false;
    return true;
}

}  // namespace

void writeSarif(FILE* out, const CheckResult& result, const std::string& folder, const char* version) {
    const std::map<std::string, Columns> columns = characterColumns(result);
    Json rules = Json::array();
    for (const RuleInfo& rule : RULES)
        rules.push_back({{"id", rule.id},
                         {"shortDescription", {{"text", rule.summary}}},
                         {"helpUri", RULES_IN_MANUAL},
                         {"defaultConfiguration", {{"level", level(rule.severity)}}}});
    // Without the folder's path a consumer supplies the base itself.
    Json base = {{"description", {{"text", "the game folder checked"}}}};
    if (!folder.empty()) base["uri"] = uri(folder.back() == '/' ? folder : folder + "/");
    Json results = Json::array();
    for (const Finding& finding : result.findings) {
        Json entry = {
            {"ruleId", ruleInfo(finding.rule).id},
            {"ruleIndex", ruleIndex(finding.rule)},
            {"level", level(finding.severity)},
            {"message", {{"text", finding.message}}},
            {"locations", Json::array({{{"physicalLocation", physicalLocation(finding.location, columns)}}})}};
        if (!finding.notes.empty()) {
            Json related = Json::array();
            for (size_t n = 0; n < finding.notes.size(); ++n)
                related.push_back({{"id", n},
                                   {"physicalLocation", physicalLocation(finding.notes[n].location, columns)},
                                   {"message", {{"text", finding.notes[n].message}}}});
            entry["relatedLocations"] = related;
        }
        if (fixable(finding)) entry["fixes"] = Json::array({fixOf(finding, columns)});
        results.push_back(entry);
    }
    int hidden = result.hiddenElsewhere;
    for (const HiddenFindings& entry : result.hidden) hidden += entry.count;
    Json notifications = Json::array();
    if (hidden > 0)
        notifications.push_back(
            {{"level", "note"},
             {"message",
              {{"text",
                std::to_string(hidden) + (hidden == 1 ? " more finding is" : " more findings are") + " not shown"}}}});
    const Json log = {
        {"version", "2.1.0"},
        {"$schema", SCHEMA},
        {"runs",
         Json::array({{{"tool",
                        {{"driver",
                          {{"name", "modcheck"}, {"version", version}, {"informationUri", MANUAL}, {"rules", rules}}}}},
                       {"originalUriBaseIds", {{FOLDER_ID, base}}},
                       {"columnKind", "unicodeCodePoints"},
                       {"results", results},
                       {"invocations",
                        Json::array({{{"executionSuccessful", true}, {"toolExecutionNotifications", notifications}}})},
                       {"properties",
                        {{"errors", result.count(Severity::error)},
                         {"warnings", result.count(Severity::warning)},
                         {"notes", result.count(Severity::note)},
                         {"findingsNotShown", hidden}}}}})}};
    // Every text is UTF-8 by now (names are escaped, paths decoded); a byte
    // that is not would be replaced rather than stop the log.
    const std::string text = log.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    fwrite(text.data(), 1, text.size(), out);
}
