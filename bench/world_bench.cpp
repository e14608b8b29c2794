#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench_support.h"
#include "map.h"
#include "map_file.h"
#include "mapgen.h"
#include "save.h"

namespace {

// One whole world with the bundled mod's nodes, or with 1,000 nodes
// registered and the bundled ones last.
void mapgen(benchmark::State& state) {
    registerNodes(static_cast<int>(state.range(0)));
    unsigned int seed = 1700000000;
    for (auto _ : state) {
        srand(seed++);
        Map map;
        Mapgen{&map};
        benchmark::DoNotOptimize(map.nodes);
    }
}
BENCHMARK(mapgen)->Arg(6)->Arg(1000)->ArgName("nodes");

Map& generatedWorld() {
    static Map map;
    srand(1700000000);
    Mapgen{&map};
    return map;
}

// Includes making the file durable and renaming it into place.
void save(benchmark::State& state) {
    enterScratchDirectory();
    registerNodes(6);
    Map& map = generatedWorld();
    for (auto _ : state) benchmark::DoNotOptimize(save(&map));
}
BENCHMARK(save);

void loadMap(benchmark::State& state) {
    enterScratchDirectory();
    registerNodes(6);
    save(&generatedWorld());
    for (auto _ : state) {
        Map map;
        loadMap(&map);
        benchmark::DoNotOptimize(map.nodes);
    }
}
BENCHMARK(loadMap);

}  // namespace
