#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "node.h"

namespace {

// Arguments: the number of registered nodes, and which name is asked for:
// 0 the first registered, 1 the last registered, 2 one that is missing.
void getNodeByName(benchmark::State& state) {
    registerNodes(static_cast<int>(state.range(0)));
    const char* names[] = {"unknown", "fernwickvale:bedrock", "fernwickvale:lava"};
    const char* name = names[state.range(1)];
    for (auto _ : state) benchmark::DoNotOptimize(Node::getNodeByName(name));
}
BENCHMARK(getNodeByName)->ArgsProduct({{6, 1000}, {0, 1, 2}})->ArgNames({"nodes", "first/last/missing"});

void getNodeById(benchmark::State& state) {
    registerNodes(1000);
    int id = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Node::getNodeById(id));
        id = (id + 7) % 1000;
    }
}
BENCHMARK(getNodeById);

}  // namespace
