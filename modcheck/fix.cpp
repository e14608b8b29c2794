/*
 * Builds edits whose end column is exclusive.
 */
#include "fix.h"

TextEdit replacement(const std::string& path, int line, int startColumn, int endColumn, std::string text) {
    return {path, {line, startColumn}, {line, endColumn}, std::move(text)};
}

// Ending at the next line's start takes the line feed too.
TextEdit lineRemoval(const std::string& path, int line) { return {path, {line, 1}, {line + 1, 1}, ""}; }
