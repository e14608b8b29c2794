// Fuzzes the mod file reader: every newline-ended line registers one node
// named "m:" and something, up to the registry's capacity.
#include <cstddef>
#include <cstdint>

#include "harness.h"
#include "mods.h"
#include "node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (startHarness(), writeFile("game/mods", "m\n"), true);
    (void)ready;
    resetRegistry();
    Node::create("unknown", 0, 0, 0);
    writeFile("mods/m", data, size);
    parseFile("m");

    checkRegistryShape();
    size_t lines = 0;
    for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
    size_t expected = lines < NODE_CAPACITY - 1 ? lines : NODE_CAPACITY - 1;
    if (static_cast<size_t>(nextid - 1) != expected)
        propertyFailed(std::to_string(nextid - 1) + " nodes for " + std::to_string(lines) + " lines");
    for (int i = 1; i < nextid; ++i) {
        Node* node = nodelist[i];
        if (node->name.compare(0, 2, "m:") != 0) propertyFailed("name without its mod: " + node->name);
        if (node->name.size() > 2 + WORD_LIMIT)
            propertyFailed("name over " + std::to_string(WORD_LIMIT) + " characters");
        // Two characters of "%x" give -15 (-F) to 255 (FF).
        for (float component : {node->red, node->green, node->blue})
            if (!(component * 255 >= -15.5f && component * 255 <= 255.5f)) propertyFailed("colour out of range");
    }
    checkTableMatchesRegistry();
    checkSafeFixesMend();
    checkEachFixMendsItsFinding();
    return 0;
}
