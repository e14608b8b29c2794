#pragma once

#include <string>

// A mod file of count lines "nFIRST COLOUR", "nFIRST+1 COLOUR", ...: with
// more than 999 lines it fills the registry (1000 nodes, "unknown"
// included), and the nodes past it are refused.
std::string numberedNodes(int count, const std::string& colour = "#010203", int first = 0);
