#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class Frame;

// The colours of a picture in the order its rows first show them, for a
// palette PNG, which stores a number a pixel instead of its three bytes.
class Palette {
public:
    // The most colours a palette holds.
    static const int LARGEST = 256;

    // Nothing when the frame shows more than LARGEST colours.
    static std::optional<Palette> of(const Frame& frame);

    int size() const { return static_cast<int>(colours.size() / 3); }
    // Colour i's red, green and blue.
    const uint8_t* colour(int i) const { return colours.data() + static_cast<size_t>(i) * 3; }
    // The fewest bits a pixel, 1, 2, 4 or 8, that number every colour.
    int bitDepth() const;
    // The bytes of a row of `width` pixels at that depth.
    size_t rowBytes(int width) const { return (static_cast<size_t>(width) * bitDepth() + 7) / 8; }
    // A row of `width` pixels of 3 bytes each as their colours' places in
    // the palette, packed as a PNG row of the depth (the first pixel in the
    // highest bits). Every colour of the row is in the palette.
    void indexRow(const uint8_t* pixels, int width, uint8_t* row) const;

private:
    Palette() = default;
    // The colour's place, or -1.
    int find(const uint8_t* pixel) const;

    std::vector<uint8_t> colours;
};
