/*
 * Decodes a PNG held in memory into RGB pixels, its original format and its text entries. The
 * library pulls its input through a read callback that advances a position in the string, and
 * reports errors through a callback that stores the message and jumps back into the decoder, which
 * then cleans up and returns false.
 */
#include "png_file.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace {

struct Source {
    const std::string* bytes;
    size_t at;
};

void readBytes(png_structp png, png_bytep data, size_t length) {
    Source* source = static_cast<Source*>(png_get_io_ptr(png));
    // The position never passes the end, so the subtraction cannot wrap. png_error does not
    // return, which keeps the copy below within the data.
    if (source->bytes->size() - source->at < length) png_error(png, "the data ends early");
    std::memcpy(data, source->bytes->data() + source->at, length);
    source->at += length;
}

// The library requires that its error handler never returns; the jump lands at the setjmp in
// decodePng, with the message already in the caller's why.
[[noreturn]] void fail(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void ignore(png_structp, png_const_charp) {}

}  // namespace

bool decodePng(const std::string& bytes, PngFile& result, std::string& why) {
    Source source = {&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &why, fail, ignore);
    png_infop info = png_create_info_struct(png);
    png_infop end = png_create_info_struct(png);
    // Declared ahead of setjmp so that both still exist after a jump back and are freed by the
    // normal return.
    std::vector<std::vector<png_byte>> rows;
    std::vector<png_bytep> pointers;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, &end);
        return false;
    }
    png_set_read_fn(png, &source, readBytes);
    png_read_info(png, info);
    // Read before the conversions are set, so these describe the file and not the converted
    // pixels.
    result.bitDepth = png_get_bit_depth(png, info);
    result.colourType = png_get_color_type(png, info);
    // Palette pictures (as render writes most) and grey ones read as RGB.
    png_set_palette_to_rgb(png);
    png_set_gray_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_strip_16(png);
    // Applies the conversions to info; the row size and channel count read below would otherwise
    // describe the unconverted rows.
    png_read_update_info(png, info);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    const size_t rowBytes = png_get_rowbytes(png, info);
    rows.assign(height, std::vector<png_byte>(rowBytes));
    for (auto& row : rows) pointers.push_back(row.data());
    png_read_image(png, pointers.data());
    png_read_end(png, end);
    const int channels = png_get_channels(png, info);
    result.image.width = width;
    result.image.height = height;
    result.image.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels are 3 bytes, or 4 when there is alpha, which is stepped over and not blended.
            const png_byte* p = rows[y].data() + static_cast<size_t>(x) * channels;
            result.image.pixels[static_cast<size_t>(y) * width + x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    // Text may stand before or after the image data, so both info structures are searched; a
    // repeated key keeps its last text.
    for (png_infop part : {info, end}) {
        png_textp texts = nullptr;
        int count = png_get_text(png, part, &texts, nullptr);
        for (int i = 0; i < count; ++i) result.texts[texts[i].key] = std::string(texts[i].text, texts[i].text_length);
    }
    png_destroy_read_struct(&png, &info, &end);
    return true;
}
