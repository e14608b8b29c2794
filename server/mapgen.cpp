/*
 * Lays a landscape in passes over a random walk of surface heights, later passes overwriting
 * earlier ones. Row 0 is the top, so a larger height means lower ground.
 */
#include "mapgen.h"

#include "generated_nodes.h"
#include "map.h"
#include "node.h"
#include "util.h"

namespace {

using namespace generated;

// Looks the name up anew for every write, also where the write is ignored.
void place(Map* map, int x, int y, const char* name) { map->setNode(x, y, Node::getNodeByName(name)); }

}  // namespace

// In 5, 6, 5, 6 the first 6 becomes 5, so the 5 after it is no longer a pit and stays.
void smoothHeights(int h[], int count) {
    for (int l = 1; l < count - 1; ++l) {
        if (h[l] > h[l + 1] && h[l] > h[l - 1])
            --h[l];
        else if (h[l] < h[l + 1] && h[l] < h[l - 1])
            ++h[l];
    }
}

Mapgen::Mapgen(Map* map) {
    const int size = Map::SIZE;
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y) place(map, x, y, AIR);

    int h[size];
    h[0] = random(15, 25);
    for (int k = 1; k < size; ++k) h[k] = h[k - 1] + random(-1, 1);

    smoothHeights(h, size);

    for (int x = 0; x < size; ++x) place(map, x, h[x], GRASS);
    for (int x = 0; x < size; ++x)
        for (int y = h[x] + 1; y <= h[x] + 4; ++y) place(map, x, y, DIRT);
    for (int x = 0; x < size; ++x)
        for (int y = h[x] + 5; y <= size - 2; ++y) place(map, x, y, STONE);

    for (int x = 0; x < size; ++x) {
        place(map, x, size - 1, BEDROCK);
        // The second draw happens only when the first gives 0, so bedrock stacks without gaps and
        // the number of draws differs by column.
        if (random(0, 1) == 0) {
            place(map, x, size - 2, BEDROCK);
            if (random(0, 2) == 0) place(map, x, size - 3, BEDROCK);
        }
    }
}
