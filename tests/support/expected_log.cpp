/*
 * Builds whole log lines: each message gets its tag, a colour reset and a newline, while warnings
 * and errors also start in red.
 */
#include "expected_log.h"

std::string serverLine(const std::string& message) { return "[SERVER]: " + message + "\x1b[0m\n"; }

std::string serverWarning(const std::string& message) { return "\x1b[31mWARNING[SERVER]: " + message + "\x1b[0m\n"; }

std::string serverError(const std::string& message) { return "\x1b[31m\x1b[1mERROR[SERVER]: " + message + "\x1b[0m\n"; }

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}
