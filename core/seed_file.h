#pragma once

#include <cstdio>
#include <string>

#include "file_error.h"
#include "world_files.h"

// world/seed's form (SEED_PATH): the seed that made world/map, a signed
// 32-bit decimal number ("%d") and nothing else, no line end.

// Writes the seed in that form. The error names path.
FileError writeSeedText(FILE* file, int seed, const std::string& path);

// The seed that world/seed records, as written there. "" when the file is
// missing, unreadable or holds anything else. A FIFO or a device there is
// refused with one WARNING line, never waited on.
std::string readSeed();
