#pragma once

#include <string>

// The exact bytes that one log line of the server is made of, for building
// the expected output of a run.
std::string serverLine(const std::string& message);
std::string serverWarning(const std::string& message);
std::string serverError(const std::string& message);

// text, times times over.
std::string repeated(const std::string& text, int times);
