#pragma once

// Frees every node and empties the table, as a new process would find it.
// Only for harnesses that need many registries in one process (fuzzing,
// benchmarks); the programs never call it.
void resetRegistry();
