#pragma once

#include <string>

// The exact bytes that one log line of a program is made of ("SERVER",
// "CLIENT" or "RENDER"; level as core/game.h's log takes it: 0 plain, 1
// WARNING, 2 ERROR, -1 INFO), for building the expected output of a run, and
// the part of it before the message.
std::string logLine(const std::string& process, int level, const std::string& message);
std::string logPrefix(const std::string& process, int level);

// The lines that every run of the program starts with, before its own
// work: Initializing, Loading Mods, Starting.
std::string startLines(const std::string& process);

// The server's lines at each level.
std::string serverLine(const std::string& message);
std::string serverWarning(const std::string& message);
std::string serverError(const std::string& message);

// text, times times over.
std::string repeated(const std::string& text, int times);
