#pragma once

#include <string>

// The seed that world/seed records, as written there: a signed 32-bit
// decimal number and nothing else. "" when the file is missing, unreadable
// or holds anything else. A FIFO or a device there is refused with one
// WARNING line, never waited on.
std::string readSeed();
