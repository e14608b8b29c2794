// Fuzzes the map loader: it writes only cells of the grid, and only nodes of
// the registry.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "harness.h"
#include "map.h"
#include "map_file.h"
#include "node.h"

namespace {

// A map between two guard areas that no write may reach.
struct GuardedMap {
    unsigned char before[256];
    Map map;
    unsigned char after[256];
};

Node* sentinel;

void prepareRegistry() {
    startHarness();
    Node::create("unknown", 0, 0, 0);
    for (int i = 1; i < 6; ++i) Node::create("m:" + std::to_string(i), i, i, i);
    sentinel = Node::create("m:sentinel", 0, 0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (prepareRegistry(), true);
    (void)ready;
    writeFile("world/map", data, size);
    static GuardedMap guarded;
    memset(guarded.before, 0xA5, sizeof guarded.before);
    memset(guarded.after, 0x5A, sizeof guarded.after);
    for (int x = 0; x < Map::SIZE; ++x)
        for (int y = 0; y < Map::SIZE; ++y) guarded.map.setNode(x, y, sentinel);
    loadMap(&guarded.map);

    for (unsigned char byte : guarded.before)
        if (byte != 0xA5) propertyFailed("write before the grid");
    for (unsigned char byte : guarded.after)
        if (byte != 0x5A) propertyFailed("write after the grid");
    size_t newlines = 0;
    for (size_t i = 0; i < size; ++i) newlines += data[i] == '\n';
    for (int x = 0; x < Map::SIZE; ++x) {
        for (int y = 0; y < Map::SIZE; ++y) {
            Node* node = guarded.map.getNode(x, y);
            if (node == nullptr || node->id < 0 || node->id >= nextid || nodelist[node->id] != node)
                propertyFailed("cell holds no registered node");
            // A column past the last line of the file is never written.
            if (static_cast<size_t>(x) > newlines && node != sentinel) propertyFailed("cell past the last line");
        }
    }
    checkRegistryShape();
    return 0;
}
