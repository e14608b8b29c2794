#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Editors count a position's character in UTF-16 code units of the line's
// text; the checker counts bytes. A line's bytes are read as UTF-8: every
// byte that starts a character is one unit, a four-byte one two, and the
// bytes that continue a character none.

// The UTF-16 units of these bytes.
int utf16Units(std::string_view bytes);

// A position as editors count it: line and character from 0.
struct ProtocolPosition {
    int line = 0;
    int character = 0;
};

struct ProtocolRange {
    ProtocolPosition start, end;
};

// A text split into lines at line feeds; a line keeps a carriage return at
// its end.
class TextLines {
public:
    explicit TextLines(std::string_view text);
    // The line, counted from 0; empty past the last.
    std::string_view line(int number) const;
    int count() const { return static_cast<int>(starts.size()); }

private:
    std::string_view text;
    std::vector<size_t> starts;
};

// The range an editor underlines for a finding at a byte column of a line
// (counted from 1): from there to the end of its word (bytes up to a space,
// a tab or the line's end), the blank alone where the column is one, and an
// empty range past the line's end.
ProtocolRange findingRange(std::string_view line, int lineNumber, int column);

// The range of a byte span of a line (line counted from 1, bytes from 0).
ProtocolRange byteRange(std::string_view line, int lineNumber, size_t start, size_t end);
