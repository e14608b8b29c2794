#pragma once

class Map;

// Fills every cell of a map with a seeded landscape of air, grass, dirt,
// stone and bedrock. The caller seeds rand beforehand; the order of the draws
// is fixed, so one seed always gives one world.
class Mapgen {
public:
    explicit Mapgen(Map* map);
};
