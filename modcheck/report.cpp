/*
 * Renders a check result as text: each finding on a line with its notes below it, then what was
 * left out, then, unless quiet, the node table and a closing tally. writeText sets that order and
 * hands the same prefix and style to writeLine and writeTable, so both build paths alike. Paths
 * and node names are escaped before they are measured, padded or coloured. Nothing is kept between
 * calls.
 */
#include "report.h"

#include <algorithm>

#include "text.h"

namespace {

const char* const RESET = "\x1b[0m";
const char* const BOLD = "\x1b[1m";

// The empty string after the switch serves a value outside the enum, which then prints uncoloured.
const char* severityColour(Severity severity) {
    switch (severity) {
        case Severity::note: return "\x1b[1;36m";
        case Severity::warning: return "\x1b[1;35m";
        case Severity::error: return "\x1b[1;31m";
    }
    return "";
}

// Characters on a terminal: one per UTF-8 sequence.
size_t shownWidth(const std::string& text) {
    size_t width = 0;
    // A continuation byte is 10xxxxxx, so the mask leaves 0x80 and it adds nothing: C3 A9 counts
    // as 1.
    for (char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

// Pads by characters, where printf's own field widths count bytes. Text that is already too wide
// comes back whole; the comparison keeps the unsigned subtraction from wrapping.
std::string padded(const std::string& text, size_t width) {
    return text + std::string(width > shownWidth(text) ? width - shownWidth(text) : 0, ' ');
}

bool plainColour(const int colour[3]) {
    for (int i = 0; i < 3; ++i)
        if (colour[i] < 0 || colour[i] > 255) return false;
    return true;
}

// {255, 128, 0} gives #FF8000. A part outside 0 to 255 would not fit two hex digits, so {300, 0,
// 0} gives (300,0,0), which can be wider than the seven columns of the usual form.
std::string colourText(const int colour[3]) {
    char text[64];
    if (plainColour(colour))
        snprintf(text, sizeof text, "#%02X%02X%02X", colour[0], colour[1], colour[2]);
    else
        snprintf(text, sizeof text, "(%d,%d,%d)", colour[0], colour[1], colour[2]);
    return text;
}

std::string swatch(const int colour[3]) {
    // Two blanks take the room of a swatch, so the next column stays aligned.
    if (!plainColour(colour)) return "  ";
    char text[64];
    snprintf(text, sizeof text, "\x1b[48;2;%d;%d;%dm  %s", colour[0], colour[1], colour[2], RESET);
    return text;
}

// Only adds an "s", so the last word must form its plural that way: 0 and 2 give "errors", 1 gives
// "error".
std::string plural(int count, const char* word) { return std::to_string(count) + " " + word + (count == 1 ? "" : "s"); }

void writeLine(FILE* out, const std::string& prefix, const Location& at, Severity severity, const std::string& message,
               const char* rule, const TextStyle& style) {
    std::string place = shownPath(prefix + at.path) + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
    std::string word = severityName(severity);
    // Colour goes on after shownPath, which would otherwise print the escape byte as \x1B.
    if (style.colour) {
        place = BOLD + place + RESET;
        word = severityColour(severity) + word + RESET;
    }
    fprintf(out, "%s: %s: %s", place.c_str(), word.c_str(), message.c_str());
    if (rule != nullptr) fprintf(out, " [%s]", rule);
    fputc('\n', out);
}

void writeTable(FILE* out, const CheckResult& result, const std::string& prefix, const TextStyle& style) {
    // Starts at the width of the heading "name", the least the column can be.
    size_t width = 4;
    for (const TableEntry& entry : result.table) width = std::max(width, shownWidth(escaped(entry.name)));
    // Ten is the seven of #RRGGBB, a space and the two columns of a swatch.
    const size_t colourWidth = style.swatches ? 10 : 7;
    fprintf(out, "Nodes the programs will register, by id (the ids that world/map stores):\n");
    fprintf(out, "%4s  %s  %s  %s\n", "id", padded("name", width).c_str(), padded("colour", colourWidth).c_str(),
            "defined at");
    for (size_t id = 0; id < result.table.size(); ++id) {
        const TableEntry& entry = result.table[id];
        std::string origin =
            entry.path.empty() ? "(built in)" : shownPath(prefix + entry.path) + ":" + std::to_string(entry.line);
        // Padded before the swatch is added, since shownWidth would count the bytes of its colour
        // codes.
        std::string colour = padded(colourText(entry.colour), 7);
        if (style.swatches) colour += " " + swatch(entry.colour);
        fprintf(out, "%4zu  %s  %s  %s\n", id, padded(escaped(entry.name), width).c_str(), colour.c_str(),
                origin.c_str());
    }
}

}  // namespace

std::string startedFrom(const std::string& folder) {
    // Both spellings of the current folder give no prefix; "game" and "game/" both give "game/".
    if (folder.empty() || folder == ".") return "";
    return folder.back() == '/' ? folder : folder + "/";
}

void writeText(FILE* out, const CheckResult& result, const std::string& prefix, const TextStyle& style) {
    for (const Finding& finding : result.findings) {
        writeLine(out, prefix, finding.location, finding.severity, finding.message, ruleInfo(finding.rule).id, style);
        for (const Note& note : finding.notes)
            writeLine(out, prefix, note.location, Severity::note, note.message, nullptr, style);
    }
    for (const HiddenFindings& hidden : result.hidden)
        fprintf(out, "%s: %s in this file %s not shown\n", shownPath(prefix + hidden.path).c_str(),
                plural(hidden.count, "more finding").c_str(), hidden.count == 1 ? "is" : "are");
    if (result.hiddenElsewhere > 0)
        fprintf(out, "modcheck: %s in other files %s not shown\n",
                plural(result.hiddenElsewhere, "more finding").c_str(), result.hiddenElsewhere == 1 ? "is" : "are");
    // Quiet output still tells how many findings were left out, as those lines come before this
    // return.
    if (style.quiet) return;
    if (!result.findings.empty()) fputc('\n', out);
    writeTable(out, result, prefix, style);
    fprintf(out, "\nmodcheck: %s, %s, %s; %d of %s loaded; %s registered, unknown included\n",
            plural(result.count(Severity::error), "error").c_str(),
            plural(result.count(Severity::warning), "warning").c_str(),
            plural(result.count(Severity::note), "note").c_str(), result.loadedMods,
            plural(result.listedMods, "listed mod").c_str(),
            plural(static_cast<int>(result.table.size()), "node").c_str());
}
