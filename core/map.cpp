/*
 * Reads and writes grid cells, column index first, after one shared bounds check.
 */
#include "map.h"

namespace {

// Must reject SIZE itself: readMapText passes it for positions past the grid.
bool inside(int x, int y) { return x >= 0 && x < Map::SIZE && y >= 0 && y < Map::SIZE; }

}  // namespace

Node* Map::getNode(int x, int y) const { return inside(x, y) ? nodes[x][y] : nullptr; }

void Map::setNode(int x, int y, Node* node) {
    if (inside(x, y)) nodes[x][y] = node;
}
