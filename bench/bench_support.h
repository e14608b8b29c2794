#pragma once

#include "registry_reset.h"
#include "scratch_directory.h"

// Shared set-up of the part benchmarks. The registry is global, so each
// benchmark builds the registry it needs from empty.

// Sends the log (standard output) to /dev/null for the whole run, so that
// the terminal is not what is measured; the report goes to standard error.
void silenceLog();

// unknown, then count - 6 other nodes, then the five nodes of the bundled mod,
// so that "fernwickvale:bedrock" is the node registered last.
void registerNodes(int count);
