/*
 * Holds the set-up the benchmarks share: it redirects standard output and fills the global
 * registry with as many nodes as asked for.
 */
#include "bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game.h"
#include "generated_nodes.h"
#include "node.h"

void silenceLog() {
    if (freopen("/dev/null", "w", stdout) == nullptr) {
        perror("sending the log to /dev/null");
        abort();
    }
}

void registerNodes(int count) {
    resetRegistry();
    process = "BENCH";
    Node::create("unknown", 0, 0, 0);
    // Names of the length of the generator's ("filler:block0001", "fernwickvale:air").
    for (int i = 1; i < count - 5; ++i) {
        char name[32];
        snprintf(name, sizeof name, "filler:block%04d", i);
        Node::create(name, i % 256, 0, 0);
    }
    // A count of 6 leaves no filler before these; 1000 puts 994 there.
    for (const char* name : generated::ALL) Node::create(name, 1, 2, 3);
}
