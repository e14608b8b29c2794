/*
 * Converts between the checker's byte columns, counted from 1, and the editor's UTF-16 positions,
 * counted from 0. TextLines cuts out a line, findingRange picks the bytes to mark, and byteRange
 * turns them into units.
 */
#include "lsp_positions.h"

namespace {

bool continuesCharacter(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes C3 A9 give 1 + 0, one unit; F0 9F 98 80 give 2 + 0 + 0 + 0, a surrogate pair.
int unitsOf(unsigned char byte) {
    if (continuesCharacter(byte)) return 0;
    return byte >= 0xF0 ? 2 : 1;
}

bool blank(char byte) { return byte == ' ' || byte == '\t' || byte == '\r'; }

}  // namespace

int utf16Units(std::string_view bytes) {
    int units = 0;
    for (char byte : bytes) units += unitsOf(static_cast<unsigned char>(byte));
    return units;
}

// Only a view is kept, so the caller's text must outlive this object.
TextLines::TextLines(std::string_view whole) : text(whole) {
    starts.push_back(0);
    for (size_t at = whole.find('\n'); at != std::string_view::npos; at = whole.find('\n', at + 1))
        starts.push_back(at + 1);
}

std::string_view TextLines::line(int number) const {
    if (number < 0 || number >= count()) return {};
    const size_t start = starts[number];
    const size_t end = number + 1 < count() ? starts[number + 1] - 1 : text.size();
    return text.substr(start, end - start);
}

ProtocolRange byteRange(std::string_view line, int lineNumber, size_t start, size_t end) {
    if (start > line.size()) start = line.size();
    if (end > line.size()) end = line.size();
    const int startUnits = utf16Units(line.substr(0, start));
    return {{lineNumber - 1, startUnits}, {lineNumber - 1, startUnits + utf16Units(line.substr(start, end - start))}};
}

ProtocolRange findingRange(std::string_view line, int lineNumber, int column) {
    const size_t start = column > 0 ? static_cast<size_t>(column - 1) : 0;
    if (start >= line.size()) return byteRange(line, lineNumber, line.size(), line.size());
    size_t end = start + 1;
    // In "foo bar", column 5 starts at byte 4 and runs to 7, the word "bar".
    if (!blank(line[start]))
        while (end < line.size() && !blank(line[end])) ++end;
    return byteRange(line, lineNumber, start, end);
}
