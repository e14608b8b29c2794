#include "png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "file_error.h"
#include "frame.h"
#include "palette.h"

namespace {

struct Sink {
    FILE* out;
    int error;
};

// libpng leaves through png_longjmp on any failure; nothing is printed.
[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

void writeBytes(png_structp png, png_bytep data, size_t length) {
    Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (fwrite(data, 1, length, sink->out) != length) {
        sink->error = lastErrno();
        png_error(png, "write");
    }
}

void flushBytes(png_structp png) {
    Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (fflush(sink->out) != 0) {
        sink->error = lastErrno();
        png_error(png, "flush");
    }
}

void setPalette(png_structp png, png_infop info, const Palette& palette) {
    png_color colours[Palette::LARGEST];
    for (int i = 0; i < palette.size(); ++i) {
        const uint8_t* colour = palette.colour(i);
        colours[i] = {colour[0], colour[1], colour[2]};
    }
    png_set_PLTE(png, info, colours, palette.size());
}

// libpng's part of the work, alone in its function: a failure jumps back to
// the setjmp here over nothing that has a destructor (the palette and the row
// of indexes are the caller's), and no local of this function that changes
// after the setjmp is read after the jump (its value would be undefined).
// What the callbacks record lives in the caller's Sink.
bool encode(png_structp png, png_infop info, Sink* sink, const Frame& frame, const Palette* palette, uint8_t* row,
            const std::string& seed) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, sink, writeBytes, flushBytes);
    png_set_compression_level(png, PNG_COMPRESSION_LEVEL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    const int size = frame.size();
    png_set_IHDR(png, info, size, size, palette != nullptr ? palette->bitDepth() : 8,
                 palette != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette != nullptr) setPalette(png, info, *palette);
    png_text text = {};
    if (!seed.empty()) {
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<char*>("Seed");
        text.text = const_cast<char*>(seed.c_str());
        text.text_length = seed.size();
        png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    const size_t rowBytes = static_cast<size_t>(size) * 3;
    for (int y = 0; y < size; ++y) {
        if (palette == nullptr) {
            png_write_row(png, frame.row(y));
            continue;
        }
        // A cell's rows are alike: their indexes are found once.
        if (y == 0 || std::memcmp(frame.row(y), frame.row(y - 1), rowBytes) != 0)
            palette->indexRow(frame.row(y), size, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

int writePng(FILE* out, const Frame& frame, const std::string& seed) {
    const std::optional<Palette> palette = Palette::of(frame);
    std::vector<uint8_t> row(palette ? palette->rowBytes(frame.size()) : 0);
    Sink sink = {out, 0};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignoreWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return ENOMEM;
    }
    const bool encoded = encode(png, info, &sink, frame, palette ? &*palette : nullptr, row.data(), seed);
    png_destroy_write_struct(&png, &info);
    if (!encoded) return sink.error != 0 ? sink.error : ENOMEM;
    if (fflush(out) != 0) return lastErrno();
    return 0;
}
