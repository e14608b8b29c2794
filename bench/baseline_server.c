/* The least a world-writing run needs, as a yardstick for the server: the
 * five log lines, each flushed, and the seed and a 5,050-byte map written the
 * way the server writes them: each into an unnamed file in world/, made
 * durable, then, with the folder locked, named, put in place and the folder
 * flushed. What the server does beyond this is its own work. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

static int unnamed(int folder, const char* text, size_t length) {
    int fd = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, text, length) != (ssize_t)length || fsync(fd) != 0) return -1;
    return fd;
}

static int place(int folder, int fd, const char* temporary) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    return linkat(AT_FDCWD, link, folder, temporary, AT_SYMLINK_FOLLOW);
}

int main(void) {
    const char* lines[] = {"Initializing", "Loading Mods", "Starting", "Generating Map", "Saving Map"};
    for (int i = 0; i < 5; ++i) {
        printf("[SERVER]: %s\x1b[0m\n", lines[i]);
        fflush(stdout);
    }
    int folder = open("world", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return 1;
    char seed[16];
    int seedLength = snprintf(seed, sizeof seed, "%d", (int)time(NULL));
    int seedFile = unnamed(folder, seed, (size_t)seedLength);
    char map[5050];
    for (int x = 0; x < 50; ++x) {
        for (int y = 0; y < 50; ++y) memcpy(map + x * 101 + y * 2, "1 ", 2);
        map[x * 101 + 100] = '\n';
    }
    int mapFile = unnamed(folder, map, sizeof map);
    if (seedFile < 0 || mapFile < 0 || flock(folder, LOCK_EX) != 0) return 1;
    int failed = place(folder, mapFile, ".map.baseln") != 0 || place(folder, seedFile, ".seed.baseln") != 0 ||
                 renameat(folder, ".map.baseln", folder, "map") != 0 ||
                 renameat(folder, ".seed.baseln", folder, "seed") != 0 || fsync(folder) != 0;
    flock(folder, LOCK_UN);
    return failed;
}
