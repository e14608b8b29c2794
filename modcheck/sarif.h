#pragma once

#include <cstdio>
#include <string>

#include "check.h"

// The findings as a SARIF 2.1.0 log: the tool with its rules, each finding
// as a result at its file, line and column (uris relative to the directory
// modcheck was started in, through prefix), its notes as related locations.
void writeSarif(FILE* out, const CheckResult& result, const std::string& prefix, const char* version);
