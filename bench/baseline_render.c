/* The least a picture-writing run needs, as a yardstick for render: the five
 * log lines, each flushed, and a 750 x 750 PNG of 2,500 flat 15-pixel cells
 * (a landscape of the bundled mod's five colours) written with libpng at
 * render's compression level and row filter into an unnamed file in world/,
 * then named and put in place as world/map.png. Built twice: as a palette of
 * 4 bits a pixel, the form render gives a picture of five colours, and with
 * RGB defined as the 8-bit RGB picture that render wrote before it wrote
 * palettes. What render does beyond this (the mods, the map, the seed, the
 * count of colours) is its own work. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <png.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { CELLS = 50, CELL = 15, SIZE = CELLS * CELL, LEVEL = 6 };

static const unsigned char COLOURS[5][3] = {
    {0x8E, 0xC8, 0xF0}, {0x3F, 0xA3, 0x3F}, {0x8B, 0x5A, 0x2B}, {0x7F, 0x7F, 0x7F}, {0x2A, 0x2A, 0x2E}};

/* Sky down to a hilly surface, grass, three rows of dirt, stone, bedrock.
 * tools/bench writes the same landscape as a world/map for render. */
static int cellColour(int x, int y) {
    int surface = 20 + (x * 7 % 11) - 5;
    if (y == CELLS - 1) return 4;
    if (y < surface) return 0;
    if (y == surface) return 1;
    return y <= surface + 3 ? 2 : 3;
}

#ifdef RGB
enum { COLOUR_TYPE = PNG_COLOR_TYPE_RGB, DEPTH = 8, ROW_BYTES = SIZE * 3 };
static void fillRow(unsigned char* row, int y) {
    for (int x = 0; x < SIZE; ++x) memcpy(&row[x * 3], COLOURS[cellColour(x / CELL, y)], 3);
}
#else
enum { COLOUR_TYPE = PNG_COLOR_TYPE_PALETTE, DEPTH = 4, ROW_BYTES = SIZE / 2 };
static void fillRow(unsigned char* row, int y) {
    for (int x = 0; x < SIZE; x += 2)
        row[x / 2] = (unsigned char)(cellColour(x / CELL, y) << 4 | cellColour((x + 1) / CELL, y));
}
#endif

int main(void) {
    const char* lines[] = {"Initializing", "Loading Mods", "Starting", "Loading Map", "Saving Picture"};
    for (int i = 0; i < 5; ++i) {
        printf("[RENDER]: %s\x1b[0m\n", lines[i]);
        fflush(stdout);
    }
    static unsigned char rows[CELLS][ROW_BYTES];
    for (int y = 0; y < CELLS; ++y) fillRow(rows[y], y);

    int fd = open("world", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    FILE* out = fd >= 0 ? fdopen(fd, "w") : NULL;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png ? png_create_info_struct(png) : NULL;
    if (out == NULL || info == NULL || setjmp(png_jmpbuf(png))) return 1;
    png_init_io(png, out);
    png_set_compression_level(png, LEVEL);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, SIZE, SIZE, DEPTH, COLOUR_TYPE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
#ifndef RGB
    png_color palette[5];
    for (int i = 0; i < 5; ++i) palette[i] = (png_color){COLOURS[i][0], COLOURS[i][1], COLOURS[i][2]};
    png_set_PLTE(png, info, palette, 5);
#endif
    png_write_info(png, info);
    for (int y = 0; y < SIZE; ++y) png_write_row(png, rows[y / CELL]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // Durable, as render's picture is: synced before its name, the folder after.
    int folder = open("world", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fflush(out) != 0 || fsync(fd) != 0 ||
        linkat(AT_FDCWD, link, AT_FDCWD, "world/.map.png.baseln", AT_SYMLINK_FOLLOW) != 0 || fclose(out) != 0 ||
        rename("world/.map.png.baseln", "world/map.png") != 0 || folder < 0 || fsync(folder) != 0)
        return 1;
    return 0;
}
