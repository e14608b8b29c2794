#pragma once

class Map;

// One smoothing pass in place over columns 1 to count - 2: a one-column peak
// is lowered by one, a one-column pit raised by one. The left neighbour is the
// value already smoothed, the right one the value before the pass.
void smoothHeights(int heights[], int count);

// Fills every cell of a map with a seeded landscape of air, grass, dirt,
// stone and bedrock. The caller seeds rand beforehand; the order of the draws
// is fixed, so one seed always gives one world.
class Mapgen {
public:
    explicit Mapgen(Map* map);
};
