/*
 * Cuts text at each line feed: "a\n\nb" gives "a" and an empty line.
 */
#include "lines.h"

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}
