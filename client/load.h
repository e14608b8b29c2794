#pragma once

class Map;

// Reads world/map into the map, resolving each id through the registry.
// A missing file reads as empty; cells without a token keep what they held.
void loadMap(Map* map);
