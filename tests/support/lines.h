#pragma once

#include <string>
#include <vector>

// The lines of text, each without the line feed that ends it; what follows
// the last line feed is no line.
std::vector<std::string> linesOf(const std::string& text);
