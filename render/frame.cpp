/*
 * Works out the colours of the map once, as one row of pixels for each row of cells, and serves
 * that row again for each pixel row the cells cover.
 */
#include "frame.h"

#include <cmath>

#include "map.h"
#include "node.h"

uint8_t windowByte(float component) {
    // Written as a negation so that NaN gives 0 too, and never reaches the rounding.
    if (!(component > 0.0f)) return 0;
    if (component >= 1.0f) return 255;
    return static_cast<uint8_t>(std::lround(component * 255.0f));
}

Frame::Frame(const Map& map, int cellPixels)
    : scale(cellPixels), pixels(Map::SIZE * cellPixels), cellRows(static_cast<size_t>(Map::SIZE) * pixels * 3, 0) {
    for (int y = 0; y < Map::SIZE; ++y) {
        uint8_t* out = cellRows.data() + static_cast<size_t>(y) * pixels * 3;
        for (int x = 0; x < Map::SIZE; ++x) {
            const Node* node = map.getNode(x, y);
            // An empty cell shows the window's black background.
            if (node == nullptr) continue;
            const uint8_t colour[3] = {windowByte(node->red), windowByte(node->green), windowByte(node->blue)};
            for (int i = 0; i < scale; ++i)
                for (int c = 0; c < 3; ++c) out[(static_cast<size_t>(x) * scale + i) * 3 + c] = colour[c];
        }
    }
}

// At scale 4, y from 0 to 3 gives the first row and 4 the second.
const uint8_t* Frame::row(int y) const { return cellRows.data() + static_cast<size_t>(y / scale) * pixels * 3; }
