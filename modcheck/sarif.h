#pragma once

#include <cstdio>
#include <string>

#include "check.h"

// The findings as a SARIF 2.1.0 log: the tool with its rules, each finding
// as a result at its file, line and column, its notes as related locations.
// Locations are relative to the checked game folder, whose absolute path
// folder gives its base ("" when it is not known).
void writeSarif(FILE* out, const CheckResult& result, const std::string& folder, const char* version);
