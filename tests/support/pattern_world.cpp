#include "pattern_world.h"

#include <cstdio>
#include <string>

#include "picture.h"

int patternId(int x, int y) { return (7 * x + 3 * y) % 6; }

std::vector<std::vector<int>> writePatternWorld(const Scratch& scratch) {
    scratch.write("game/mods", "t\n");
    scratch.write("mods/t", TEST_MOD);
    std::vector<std::vector<int>> cells(50, std::vector<int>(50, EMPTY));
    std::string text;
    for (int x = 0; x < 50; ++x) {
        for (int y = 0; y < (x == 49 ? 25 : 50); ++y) {
            int id = x == 48 && y % 2 == 0 ? 900 : patternId(x, y);
            text += std::to_string(id) + " ";
            cells[x][y] = id;
        }
        text += "\n";
    }
    scratch.write("world/map", text);
    return cells;
}

namespace {

// Each step is one to one on 24 bits, so the colours of ids below 2^24
// differ; they are scattered, so that the picture of neighbouring ids
// keeps no pattern that the compressor could make small.
uint32_t scatteredColour(int id) {
    uint32_t x = static_cast<uint32_t>(id) * 0x9E3779u & 0xFFFFFF;
    x ^= x >> 12;
    x = x * 0x5BD1E5u & 0xFFFFFF;
    return x ^ x >> 11;
}

}  // namespace

Image writeWorldOfColours(const Scratch& scratch, int count, int scale) {
    std::string mod, map;
    for (int i = 0; i < count; ++i) {
        char entry[32];
        snprintf(entry, sizeof entry, "c%d #%06X\n", i, static_cast<unsigned>(scatteredColour(i)));
        mod += entry;
    }
    for (int x = 0; x < 50; ++x) {
        for (int y = 0; y < 50; ++y) map += std::to_string(1 + (x * 50 + y) % count) + " ";
        map += "\n";
    }
    scratch.write("game/mods", "c\n");
    scratch.write("mods/c", mod);
    scratch.write("world/map", map);
    return expectedPicture(mapIds(map), modColours(mod), 50 * scale, 50 * scale, scale);
}
