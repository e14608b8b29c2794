#pragma once

#include <map>
#include <string>

#include "display.h"

// A PNG file as a reader sees it: its pixels and its tEXt chunks.
struct PngFile {
    Image image;
    std::map<std::string, std::string> texts;
    int bitDepth = 0;     // as stored
    int colourType = -1;  // as stored
};

// Decodes PNG bytes of any colour type to 0xRRGGBB pixels. False, with the reason in why,
// when they are not a whole PNG.
bool decodePng(const std::string& bytes, PngFile& png, std::string& why);
