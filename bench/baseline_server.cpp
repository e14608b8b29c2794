// The least a world-writing run needs, as a yardstick for the server: five
// log lines, a seed file and a 5,050-byte map, written like the server writes
// them (a temporary file made durable, then renamed into place).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main() {
    const char* lines[] = {"Initializing", "Loading Mods", "Starting", "Generating Map", "Saving Map"};
    for (const char* line : lines) printf("[SERVER]: %s\x1b[0m\n", line);
    FILE* seed = fopen("world/seed", "w");
    if (seed == nullptr) return 1;
    fprintf(seed, "%d", static_cast<int>(time(nullptr)));
    fclose(seed);
    char temporary[] = "world/.map.XXXXXX";
    int fd = mkstemp(temporary);
    if (fd < 0) return 1;
    fchmod(fd, 0644);
    FILE* map = fdopen(fd, "w");
    for (int x = 0; x < 50; ++x) {
        for (int y = 0; y < 50; ++y) fputs("1 ", map);
        fputc('\n', map);
    }
    fflush(map);
    fsync(fd);
    fclose(map);
    return rename(temporary, "world/map") == 0 ? 0 : 1;
}
