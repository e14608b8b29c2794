#pragma once

#include <cstdio>
#include <string>

class Frame;

// The zlib level of every picture: pictures of flat cells shrink about as
// much at the default level as at the highest, in less time.
const int PNG_COMPRESSION_LEVEL = 6;

// Writes the frame to out as an 8-bit RGB PNG, with the seed in a tEXt
// chunk "Seed" unless it is empty. False, with errno set, when a write failed.
bool writePng(FILE* out, const Frame& frame, const std::string& seed);
