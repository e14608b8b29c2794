/*
 * Prepares a fuzz run and checks the node registry after an input. startHarness comes first,
 * because relative paths given to writeFile must land in the scratch directory. A broken property
 * goes to propertyFailed, which ends the process, so the code after a test can rely on what it
 * tested.
 */
#include "harness.h"

#include <cstdio>
#include <cstdlib>

#include "check.h"
#include "game.h"
#include "node.h"
#include "scratch_directory.h"

void startHarness() {
    enterScratchDirectory();
    if (freopen("/dev/null", "w", stdout) == nullptr) propertyFailed("no /dev/null");
    process = "FUZZ";
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) propertyFailed("cannot write " + path);
    // An empty input may come with a null data pointer.
    if (size > 0) fwrite(data, 1, size, file);
    fclose(file);
}

void writeFile(const std::string& path, const std::string& content) {
    writeFile(path, reinterpret_cast<const uint8_t*>(content.data()), content.size());
}

void checkRegistryShape() {
    // This test comes first because it keeps both loops inside nodelist and means that slot 0 is
    // filled.
    if (nextid < 1 || nextid > NODE_CAPACITY) propertyFailed("nextid " + std::to_string(nextid));
    for (int i = 0; i < nextid; ++i)
        if (nodelist[i] == nullptr || nodelist[i]->id != i) propertyFailed("slot " + std::to_string(i));
    for (int i = nextid; i < NODE_CAPACITY; ++i)
        if (nodelist[i] != nullptr) propertyFailed("slot past nextid " + std::to_string(i));
    if (nodelist[0]->name != "unknown") propertyFailed("id 0 is not unknown");
}

void checkTableMatchesRegistry() {
    CheckResult checked = checkGameFolder();
    // Equal sizes make each id in the loop below a valid index of the checker's table too.
    if (static_cast<int>(checked.table.size()) != nextid)
        propertyFailed("the checker tells " + std::to_string(checked.table.size()) + " nodes, the registry holds " +
                       std::to_string(nextid));
    for (int id = 0; id < nextid; ++id) {
        const TableEntry& entry = checked.table[id];
        const Node* node = nodelist[id];
        float colour[3] = {node->red, node->green, node->blue};
        if (entry.name != node->name) propertyFailed("id " + std::to_string(id) + ": the checker tells " + entry.name);
        // The comparison is exact: a checker's 16 matches only the float that 16 / 255.0f gives.
        for (int i = 0; i < 3; ++i)
            if (static_cast<float>(entry.colour[i]) / 255.0f != colour[i])
                propertyFailed("id " + std::to_string(id) + ": the checker tells another colour");
    }
}

void propertyFailed(const std::string& what) {
    fprintf(stderr, "property failed: %s\n", what.c_str());
    abort();
}
