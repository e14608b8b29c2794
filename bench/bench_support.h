#pragma once

#include "registry_reset.h"

// Shared set-up of the part benchmarks. The registry is global, so each
// benchmark builds the registry it needs from empty.

// Sends the log (C standard output) to /dev/null, so that the terminal is not
// what is measured; the benchmark's own report still reaches the terminal.
void silenceLog();

// Enters a fresh scratch directory holding game/, mods/ and world/.
void enterScratchDirectory();

// unknown, then count - 6 other nodes, then the five nodes of the bundled mod,
// so that "fernwickvale:bedrock" is the node registered last.
void registerNodes(int count);
