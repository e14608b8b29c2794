#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "registry_reset.h"

// Shared by the fuzz harnesses: each one works in a scratch directory of its
// own and starts every input from an empty registry.

// Enters a fresh working directory, removed at exit; the log goes to /dev/null.
void startHarness();

void writeFile(const std::string& path, const uint8_t* data, size_t size);
void writeFile(const std::string& path, const std::string& content);

// Ids are dense, below the capacity, and every node sits in its own slot.
void checkRegistryShape();

// The mod checker, run on the same folder, tells exactly the registry that
// start-up built: the same nodes in the same order, with the same colours.
void checkTableMatchesRegistry();

// Applying every safe fix of the folder's check adds no finding and removes
// the ones it mends (findings compared by rule and file, since removed lines
// move the later ones); the folder is put back as it was afterwards.
void checkSafeFixesMend();

// Each fix that is not safe, made alone, takes away the finding it mends
// (the same words at the same place); the folder is put back.
void checkEachFixMendsItsFinding();

// Reports a broken property and aborts, so the fuzzer keeps the input.
[[noreturn]] void propertyFailed(const std::string& what);
