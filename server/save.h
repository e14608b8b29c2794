#pragma once

class Map;
class SafeFolder;
class PendingFile;

// Writes the map as world/map (core's map_file.h gives the form). The new
// file is written aside and put in place only once it is complete, then the
// pending seed (if any) beside it; on failure both are dropped and the
// previous world stays as it was, unless only the flush of world/ after both
// were in place failed, or a rename failed and the map before it could not
// be taken back. Returns false, after an ERROR line, when the map was not
// saved or not made durable.
bool save(Map* map, SafeFolder& world, PendingFile* seed = nullptr);
// The same in a folder of its own, without a seed.
bool save(Map* map);
