#include "harness.h"

#include <cstdio>
#include <cstdlib>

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
    if (size > 0) fwrite(data, 1, size, file);
    fclose(file);
}

void writeFile(const std::string& path, const std::string& content) {
    writeFile(path, reinterpret_cast<const uint8_t*>(content.data()), content.size());
}

void checkRegistryShape() {
    if (nextid < 1 || nextid > NODE_CAPACITY) propertyFailed("nextid " + std::to_string(nextid));
    for (int i = 0; i < nextid; ++i)
        if (nodelist[i] == nullptr || nodelist[i]->id != i) propertyFailed("slot " + std::to_string(i));
    for (int i = nextid; i < NODE_CAPACITY; ++i)
        if (nodelist[i] != nullptr) propertyFailed("slot past nextid " + std::to_string(i));
    if (nodelist[0]->name != "unknown") propertyFailed("id 0 is not unknown");
}

void propertyFailed(const std::string& what) {
    fprintf(stderr, "property failed: %s\n", what.c_str());
    abort();
}
