#pragma once

class Map;

// Writes the map to world/map: 50 lines, one per column, of 50 ids each
// followed by a space. The previous file is replaced only once the new one is
// complete. Returns false, after an ERROR line, when the map was not saved.
bool save(Map* map);
