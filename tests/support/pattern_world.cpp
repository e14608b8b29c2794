#include "pattern_world.h"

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
