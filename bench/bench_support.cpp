#include "bench_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game.h"
#include "node.h"

void silenceLog() {
    static FILE* sink = fopen("/dev/null", "w");
    stdout = sink;
}

void enterScratchDirectory() {
    static bool entered = false;
    if (entered) return;
    char pattern[] = "/tmp/fernwickvale-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) abort();
    mkdir("game", 0755);
    mkdir("mods", 0755);
    mkdir("world", 0755);
    entered = true;
}

void registerNodes(int count) {
    resetRegistry();
    process = "BENCH";
    new Node("unknown", 0, 0, 0);
    for (int i = 1; i < count - 5; ++i) new Node("extra:block" + std::to_string(i), i % 256, 0, 0);
    for (const char* name : {"air", "grass", "dirt", "stone", "bedrock"})
        new Node(std::string("fernwickvale:") + name, 1, 2, 3);
}
