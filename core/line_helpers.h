#pragma once

#include <cstddef>
#include <string_view>

// What the readers of game/mods and of the mod files share, line by line.
// Both call these once a byte, so they are defined here, where the readers
// can inline them.

// The most bytes of the text after the last line feed that a reader keeps.
const size_t UNENDED_SHOWN = 100;

// What follows the last line feed of a file, which no reader takes.
class UnendedText {
public:
    size_t length = 0;  // bytes after the last line feed, NUL bytes included
    // The error of the read that ended the file (readEndError), 0 at its end.
    int readError = 0;

    // The first of them (up to UNENDED_SHOWN), NUL bytes dropped.
    std::string_view start() const { return std::string_view(kept, shown); }

    // One more byte after the last line feed.
    void add(int c) {
        ++length;
        if (c != '\0' && shown < UNENDED_SHOWN) kept[shown++] = static_cast<char>(c);
    }
    // A line feed came: nothing follows it yet.
    void clear() { length = shown = 0; }

private:
    char kept[UNENDED_SHOWN] = {};
    size_t shown = 0;
};

// The value of a hexadecimal digit, or -1 for any other character.
inline int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
