#pragma once

#include <string>

// A world as the server writes it: world/seed and world/map.
struct World {
    std::string seed, map;
    bool operator==(const World& other) const { return seed == other.seed && map == other.map; }
};

// The world the server makes of the bundled mod at a clock ("2030-05-05
// 05:05:05"), from a run of its own in a folder of its own; an empty one
// when the run failed.
World worldOf(const std::string& clock);
