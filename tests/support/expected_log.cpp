/*
 * Builds the expected log text by joining strings: each line gets its colour codes and level word
 * from logPrefix, then its message, a colour reset and a line feed.
 */
#include "expected_log.h"

std::string logPrefix(const std::string& process, int level) {
    const char* word = level == 1    ? "\x1b[31mWARNING"
                       : level == 2  ? "\x1b[31m\x1b[1mERROR"
                       : level == -1 ? "\x1b[33mINFO"
                                     : "";
    // The bracketed part becomes a std::string first, since two plain character pointers cannot be
    // added. No space follows the level word: level 1 for SERVER reads "WARNING[SERVER]: " after
    // its colour code.
    return word + ("[" + process + "]: ");
}

std::string logLine(const std::string& process, int level, const std::string& message) {
    // The reset ends plain lines too, though level 0 sets no colour.
    return logPrefix(process, level) + message + "\x1b[0m\n";
}

std::string startLines(const std::string& process) {
    return logLine(process, 0, "Initializing") + logLine(process, 0, "Loading Mods") + logLine(process, 0, "Starting");
}

std::string serverLine(const std::string& message) { return logLine("SERVER", 0, message); }

std::string serverWarning(const std::string& message) { return logLine("SERVER", 1, message); }

std::string serverError(const std::string& message) { return logLine("SERVER", 2, message); }

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}
