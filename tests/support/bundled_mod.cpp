/*
 * Finds a node's colour in the shipped mod by narrowing its text to a line, then a token, then a
 * number.
 */
#include "bundled_mod.h"

#include <sstream>

#include "scratch.h"

std::string bundledMod() { return readFile(std::string(BUNDLE_DIR) + "/mods/fernwickvale"); }

std::string bundledLine(const std::string& name) {
    std::istringstream lines(bundledMod());
    // The space is compared too, so "air" does not match a line starting "airship ".
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, name.size() + 1, name + " ") == 0) return line;
    // No colour, so that every expectation made from it fails.
    return name + " ";
}

std::string bundledColourToken(const std::string& name) {
    const std::string line = bundledLine(name);
    return line.substr(line.rfind(' ') + 1);
}

uint32_t bundledColour(const std::string& name) {
    const std::string token = bundledColourToken(name);
    // "#8EC8F0" has seven characters and gives 0x8EC8F0; a missing node's empty token gives
    // 0xFFFFFFFF.
    return token.size() == 7 ? static_cast<uint32_t>(std::stoul(token.substr(1), nullptr, 16)) : 0xFFFFFFFF;
}
