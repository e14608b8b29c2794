/*
 * Explains a line of a mod file by looking it up in the node table of the last check. The table
 * entries whose path and line match give the ids, and each id becomes a sentence with name, colour
 * and world generator use; a line without a match gets a reason instead.
 */
#include "lsp_hover.h"

#include <cstdio>
#include <vector>

#include "generated_nodes.h"
#include "text.h"

namespace {

bool generatorPlaces(const std::string& name) {
    for (const char* placed : generated::ALL)
        if (name == placed) return true;
    return false;
}

// Each channel is cut to its low 8 bits, so it prints as two digits and the text fits the buffer:
// 255, 128, 0 gives #FF8000 and the terminating zero, 8 bytes in all.
std::string colourText(const TableEntry& entry) {
    char text[8];
    snprintf(text, sizeof text, "#%02X%02X%02X", entry.colour[0] & 255, entry.colour[1] & 255, entry.colour[2] & 255);
    return text;
}

// The first id of a node of that name: the one lookups find.
int firstId(const CheckResult& result, const std::string& name) {
    for (size_t id = 0; id < result.table.size(); ++id)
        if (result.table[id].name == name) return static_cast<int>(id);
    return -1;
}

std::string nodeWords(const CheckResult& result, int id) {
    const TableEntry& entry = result.table[id];
    std::string words = escaped(entry.name) + ": id " + std::to_string(id) + ", colour " + colourText(entry) + ".";
    const int first = firstId(result, entry.name);
    // A later entry with the same name is never the one firstId returns, so whether the generator
    // places the name says nothing about this id.
    if (first != id)
        return words + " The name was registered first as id " + std::to_string(first) +
               ": lookups by name, the world generator's too, find that one.";
    if (generatorPlaces(entry.name)) return words + " The world generator places it.";
    return words + " The world generator does not place it, so no generated world shows it.";
}

}  // namespace

Json nodeHover(const CheckResult& result, const std::string& path, const std::string& text, ProtocolPosition position) {
    if (!startsWith(path, "mods/")) return nullptr;
    const TextLines lines(text);
    if (position.line >= lines.count() || (position.line == lines.count() - 1 && lines.line(position.line).empty()))
        return nullptr;
    std::vector<int> ids;
    bool fileRegisters = false;
    for (size_t id = 1; id < result.table.size(); ++id) {
        if (result.table[id].path != path) continue;
        fileRegisters = true;
        // Table lines count from 1, the position's from 0. Several ids can match one line when its
        // file is listed more than once.
        if (result.table[id].line == position.line + 1) ids.push_back(static_cast<int>(id));
    }
    std::string words;
    if (ids.empty()) {
        words = fileRegisters ? "This line registers no node: see its diagnostics."
                              : "No line of " + escaped(path) + " registers a node: game/mods does not list " +
                                    quoted(std::string_view(path).substr(5)) + ", or the file registers nothing.";
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) words += "\n\nListed again in game/mods, the line registers once more: ";
        words += nodeWords(result, ids[i]);
    }
    const std::string_view line = lines.line(position.line);
    return {{"contents", {{"kind", "plaintext"}, {"value", words}}},
            {"range", rangeJson(byteRange(line, position.line + 1, 0, line.size()))}};
}
