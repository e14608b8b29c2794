#include "sarif.h"

#include <limits.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "input.h"
#include "text.h"

namespace {

const char* const SCHEMA = "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

// A JSON string. The checker's texts are UTF-8 already: what is not
// printable UTF-8 in them is escaped.
std::string json(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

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

std::string physicalLocation(const Location& at, const std::map<std::string, Columns>& columns) {
    int column = at.column > 1 ? columns.at(at.path).at({at.line, at.column}) : 1;
    return "{\"artifactLocation\": {\"uri\": " + json(uri(at.path)) + ", \"uriBaseId\": " + json(FOLDER_ID) +
           "}, \"region\": {\"startLine\": " + std::to_string(at.line) +
           ", \"startColumn\": " + std::to_string(column) + "}}";
}

}  // namespace

void writeSarif(FILE* out, const CheckResult& result, const std::string& folder, const char* version) {
    const std::map<std::string, Columns> columns = characterColumns(result);
    fprintf(out, "{\n  \"version\": \"2.1.0\",\n  \"$schema\": %s,\n  \"runs\": [{\n", json(SCHEMA).c_str());
    fprintf(out,
            "    \"tool\": {\"driver\": {\"name\": \"modcheck\", \"version\": %s, \"informationUri\": %s, "
            "\"rules\": [\n",
            json(version).c_str(), json(MANUAL).c_str());
    for (int i = 0; i < RULE_COUNT; ++i)
        fprintf(out,
                "      {\"id\": %s, \"shortDescription\": {\"text\": %s}, \"helpUri\": %s, "
                "\"defaultConfiguration\": {\"level\": \"%s\"}}%s\n",
                json(RULES[i].id).c_str(), json(RULES[i].summary).c_str(), json(RULES_IN_MANUAL).c_str(),
                level(RULES[i].severity), i + 1 < RULE_COUNT ? "," : "");
    // Without the folder's path a consumer supplies the base itself.
    std::string base = "\"description\": {\"text\": \"the game folder checked\"}";
    if (!folder.empty()) base = "\"uri\": " + json(uri(folder.back() == '/' ? folder : folder + "/")) + ", " + base;
    fprintf(out, "    ]}},\n    \"originalUriBaseIds\": {%s: {%s}},\n", json(FOLDER_ID).c_str(), base.c_str());
    fprintf(out, "    \"columnKind\": \"unicodeCodePoints\",\n    \"results\": [");
    for (size_t i = 0; i < result.findings.size(); ++i) {
        const Finding& finding = result.findings[i];
        fprintf(out,
                "%s\n      {\"ruleId\": %s, \"ruleIndex\": %d, \"level\": \"%s\", \"message\": {\"text\": %s}, "
                "\"locations\": [{\"physicalLocation\": %s}]",
                i == 0 ? "" : ",", json(ruleInfo(finding.rule).id).c_str(), ruleIndex(finding.rule),
                level(finding.severity), json(finding.message).c_str(),
                physicalLocation(finding.location, columns).c_str());
        if (!finding.notes.empty()) {
            fprintf(out, ", \"relatedLocations\": [");
            for (size_t n = 0; n < finding.notes.size(); ++n)
                fprintf(out, "%s{\"id\": %zu, \"physicalLocation\": %s, \"message\": {\"text\": %s}}",
                        n == 0 ? "" : ", ", n, physicalLocation(finding.notes[n].location, columns).c_str(),
                        json(finding.notes[n].message).c_str());
            fprintf(out, "]");
        }
        fprintf(out, "}");
    }
    int hidden = result.hiddenElsewhere;
    for (const HiddenFindings& entry : result.hidden) hidden += entry.count;
    fprintf(out, "%s],\n", result.findings.empty() ? "" : "\n    ");
    fprintf(out,
            "    \"invocations\": [{\"executionSuccessful\": true, \"toolExecutionNotifications\": [%s]}],\n"
            "    \"properties\": {\"errors\": %d, \"warnings\": %d, \"notes\": %d, \"findingsNotShown\": %d}\n",
            hidden == 0 ? ""
                        : ("{\"level\": \"note\", \"message\": {\"text\": " +
                           json(std::to_string(hidden) + " more findings are not shown") + "}}")
                              .c_str(),
            result.count(Severity::error), result.count(Severity::warning), result.count(Severity::note), hidden);
    fprintf(out, "  }]\n}\n");
}
