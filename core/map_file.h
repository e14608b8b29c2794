#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "file_error.h"
#include "world_files.h"

class Map;

// world/map's text form (MAP_PATH): 50 lines, one per column x, each of 50
// node ids in decimal (rows y from the top), every id followed by a space.

// Writes the map in that form. The error names path.
FileError writeMapText(FILE* file, const Map& map, const std::string& path);

// Reads that form as the programs always have: a token ends at a space and
// goes to the cell (x, y) as an id (atoi of its first 4 characters; NULs are
// skipped), a line end starts the next column; positions past the grid are
// handed over as SIZE. Returns the error of the read that ended it, 0 at the
// file's end.
int readMapText(FILE* file, const std::function<void(int x, int y, int id)>& cell);

// Reads world/map into the map, resolving each id through the registry.
// A missing file reads as empty; cells without a token keep what they held.
// A file that is no regular file, or whose reading fails, gets one WARNING.
// Returns the errno of an open that failed though a file may be there (it
// cannot be read: EACCES, say), which a caller that must not show an empty
// world for it reports; 0 otherwise.
int loadMap(Map* map);
