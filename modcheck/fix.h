#pragma once

#include <string>
#include <vector>

// A place between two bytes of a file: the line, counted from 1, and the
// column, counted from 1, of the byte after it. Columns count bytes, as the
// checker's locations do; a reader that counts otherwise (UTF-16 code units,
// code points) converts them. A column one past a line's last byte is the
// place before its line feed; line 1 column 1 of the line after the last is
// the end of the file.
struct Position {
    int line = 1;
    int column = 1;
};

// The bytes of a file from start up to end replaced by text: an insertion
// where start and end are one place, a deletion where text is empty.
struct TextEdit {
    std::string path;  // relative to the game folder, as locations are
    Position start, end;
    std::string text;
};

// How to mend one finding, as data: the text output's advice, SARIF's fixes,
// --fix, the language server and the page all read it from here. A fix
// renames at most one file; its edits name files as they stand before the
// fix (game/mods, which is never renamed, for the edit that goes with a
// rename).
struct Fix {
    std::string description;  // the advice in words: "write \"#FFFFFF\""
    std::vector<TextEdit> edits;
    std::string renameFrom, renameTo;  // "" when it renames nothing

    bool renames() const { return !renameFrom.empty(); }
};

// The usual fixes.
TextEdit replacement(const std::string& path, int line, int startColumn, int endColumn, std::string text);
TextEdit lineRemoval(const std::string& path, int line);
