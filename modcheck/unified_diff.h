#pragma once

#include <string>

// The change from one text to another as a unified diff of its lines, with
// three lines of context, under the headers "--- NAME" and "+++ NAME" (so
// that patch -p0 applies it where NAME opens; a name that is not plain
// ASCII quoted as patch reads it); "" when the texts are the same. A last line without its line feed is
// marked as diff marks it.
std::string unifiedDiff(const std::string& before, const std::string& after, const std::string& name);
