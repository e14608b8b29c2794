#pragma once

#include <cstdio>
#include <string>

#include "check.h"

// How the text report looks.
struct TextStyle {
    bool colour = false;    // the severity words coloured, as compilers colour them
    bool swatches = false;  // a swatch of each node's colour in the table (24-bit terminals)
    bool quiet = false;     // findings only: no table, no counts
};

// Locations as they open from the directory modcheck was started in: the
// folder it was given ("" for the current one) before each path.
std::string startedFrom(const std::string& folder);

// The findings, each as PATH:LINE:COLUMN: severity: message [rule], with
// their notes; then, unless quiet, the table of nodes and the counts.
void writeText(FILE* out, const CheckResult& result, const std::string& prefix, const TextStyle& style);
