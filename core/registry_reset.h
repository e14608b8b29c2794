#pragma once

// Frees every node and empties the table, as a new process finds it. For
// the web build, whose programs share one module and so one registry, and
// for harnesses that need many registries in one process (tests, fuzzing,
// benchmarks); a native program starts with an empty table and never calls
// it.
void resetRegistry();
