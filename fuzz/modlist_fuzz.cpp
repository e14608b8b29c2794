// Fuzzes the mod list: only names of files directly inside mods/ are loaded,
// each line at most once per listing, and ids stay dense.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "game.h"
#include "harness.h"
#include "node.h"

namespace {

// Mod files that exist; "../outside" and "sub/inner" must never be read.
const std::map<std::string, int> MODS = {{"a", 2}, {"b", 3}, {"a b", 1}};

void prepareMods() {
    startHarness();
    writeFile("mods/a", "x #010203\ny #040506\n");
    writeFile("mods/b", "x #070809\ny #0A0B0C\nz #0D0E0F\n");
    writeFile("mods/a b", "x #101112\n");
    writeFile("outside", "leak #FFFFFF\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (prepareMods(), true);
    (void)ready;
    resetRegistry();
    writeFile("game/mods", data, size);
    GameInit("FUZZ");

    checkRegistryShape();
    // What the list should load: each newline-ended line, NUL bytes dropped.
    size_t expected = 0;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            auto mod = MODS.find(line);
            if (mod != MODS.end()) expected += mod->second;
            line.clear();
        } else if (data[i] != 0) {
            line += static_cast<char>(data[i]);
        }
    }
    if (expected > NODE_CAPACITY - 1) expected = NODE_CAPACITY - 1;
    if (static_cast<size_t>(nextid - 1) != expected)
        propertyFailed(std::to_string(nextid - 1) + " nodes instead of " + std::to_string(expected));
    for (int i = 1; i < nextid; ++i) {
        const std::string& name = nodelist[i]->name;
        size_t colon = name.rfind(':');
        if (colon == std::string::npos || MODS.count(name.substr(0, colon)) == 0)
            propertyFailed("node of an unexpected mod: " + name);
    }
    checkTableMatchesRegistry();
    checkSafeFixesMend();
    checkEachFixMendsItsFinding();
    return 0;
}
