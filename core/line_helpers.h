#pragma once

#include <cstddef>
#include <string>

// What the readers of game/mods and of the mod files share, line by line.

// The most bytes of the text after the last line feed that a reader keeps.
const size_t UNENDED_SHOWN = 100;

// What follows the last line feed of a file, which no reader takes.
struct UnendedText {
    size_t length = 0;   // bytes after the last line feed, NUL bytes included
    std::string start;   // the first of them (up to UNENDED_SHOWN), NUL bytes dropped

    // One more byte after the last line feed.
    void add(int c);
    // A line feed came: nothing follows it yet.
    void clear();
};

// The value of a hexadecimal digit, or -1 for any other character.
int hexDigit(unsigned char c);
