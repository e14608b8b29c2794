/*
 * Times parseFile on a mod of 1,000 node lines that it first writes into a scratch directory.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_support.h"
#include "mods.h"
#include "node.h"

namespace {

void parseFile1000Lines(benchmark::State& state) {
    enterScratchDirectory();
    FILE* file = fopen("mods/big", "w");
    for (int i = 0; i < 1000; ++i) fprintf(file, "block%d #%02X%02X%02X\r\n", i, i % 256, (i * 7) % 256, 128);
    fclose(file);
    for (auto _ : state) {
        state.PauseTiming();
        // Done with the timer paused, so that each pass parses into an emptied registry.
        resetRegistry();
        state.ResumeTiming();
        parseFile("big");
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(parseFile1000Lines)->Unit(benchmark::kMicrosecond);

}  // namespace
