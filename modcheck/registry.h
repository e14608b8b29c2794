#pragma once

#include <string>

#include "check.h"
#include "findings.h"

// The registry the programs will build, as the mod files fill it: the table
// of the result, "unknown" at id 0, and the finding that tells it is full.
class Registry {
public:
    explicit Registry(CheckResult& into);

    // The id the next node gets.
    int nextId() const { return static_cast<int>(result.table.size()); }
    bool full() const;
    void add(TableEntry entry) { result.table.push_back(std::move(entry)); }
    const TableEntry& entry(int id) const { return result.table[id]; }
    // The first id below `before` of a node of that full name, or -1.
    int earlier(const std::string& fullName, int before) const;

    // Tells once, at the first line that registers nothing, that the
    // registry is full; returns that finding, or -1 when it is not shown.
    int tellFull(FileFindings& report, int line);

private:
    CheckResult& result;
    bool fullTold = false;
    int fullFinding = -1;
};
