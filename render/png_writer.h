#pragma once

#include <cstdio>
#include <string>

class Frame;

// The zlib level of every picture and its one row filter: each row of a
// picture of flat cells repeats the row above it but at the cells' top
// edges, so "up" leaves little but zeros. It writes smaller pictures, in
// less time, than libpng's choice per row; above level 6 they shrink by a
// sixth and take a quarter longer.
const int PNG_COMPRESSION_LEVEL = 6;

// Writes the frame to out as a PNG: a palette of 1, 2, 4 or 8 bits a pixel
// (the fewest that hold its colours) when it shows at most 256 colours, 8-bit
// RGB otherwise; with the seed in a tEXt chunk "Seed" unless it is empty.
// Yields 0, or the errno of the write that failed (ENOMEM when libpng ran
// out of memory).
int writePng(FILE* out, const Frame& frame, const std::string& seed);
