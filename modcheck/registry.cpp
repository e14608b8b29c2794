/*
 * Starts the node table, searches it by name and tells just once that it is full.
 */
#include "registry.h"

#include "node.h"

// Added before any mod's node, so "unknown" uses up one place of NODE_CAPACITY.
Registry::Registry(CheckResult& into) : result(into) { add({"unknown", {0, 0, 0}, "", 0}); }

bool Registry::full() const { return nextId() >= NODE_CAPACITY; }

// before must not exceed the table's size; the lowest matching id wins.
int Registry::earlier(const std::string& fullName, int before) const {
    for (int id = 0; id < before; ++id)
        if (result.table[id].name == fullName) return id;
    return -1;
}

// Later calls return the first finding's number, whatever report and line they pass.
int Registry::tellFull(FileFindings& report, int line) {
    if (fullTold) return fullFinding;
    fullTold = true;
    fullFinding = report.addAlwaysShown(Rule::registryFull, line, 1,
                                        "the registry is full (" + std::to_string(NODE_CAPACITY) +
                                            " nodes, unknown included): this line and every later one of every "
                                            "mod register nothing, and the programs log an ERROR line for each");
    return fullFinding;
}
