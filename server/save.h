#pragma once

class Map;
class WorldFolder;
class PendingFile;

// Writes the map as world/map: 50 lines, one per column, of 50 ids each
// followed by a space. The new file is written aside and put in place only
// once it is complete, then the pending seed (if any) beside it; on failure
// both are dropped and the previous world stays as it was, unless only the
// flush of world/ after both were in place failed. Returns false, after an
// ERROR line, when the map was not saved or not made durable.
bool save(Map* map, WorldFolder& world, PendingFile* seed = nullptr);
// The same in a folder of its own, without a seed.
bool save(Map* map);
