#include "png_writer.h"

#include <png.h>

#include <cerrno>

#include "frame.h"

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
        sink->error = errno != 0 ? errno : EIO;
        png_error(png, "write");
    }
}

void flushBytes(png_structp png) {
    Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (fflush(sink->out) != 0) {
        sink->error = errno != 0 ? errno : EIO;
        png_error(png, "flush");
    }
}

}  // namespace

// Nothing with a destructor lives in this function, since libpng's failures
// jump back into it.
bool writePng(FILE* out, const Frame& frame, const std::string& seed) {
    Sink sink = {out, 0};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignoreWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        errno = ENOMEM;
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        errno = sink.error != 0 ? sink.error : ENOMEM;
        return false;
    }
    png_set_write_fn(png, &sink, writeBytes, flushBytes);
    png_set_compression_level(png, PNG_COMPRESSION_LEVEL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    const int size = frame.size();
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_text text = {};
    if (!seed.empty()) {
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<char*>("Seed");
        text.text = const_cast<char*>(seed.c_str());
        text.text_length = seed.size();
        png_set_text(png, info, &text, 1);
    }
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, frame.row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (fflush(out) != 0) return false;
    return true;
}
