#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "check.h"
#include "fix_plan.h"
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

void checkTableMatchesRegistry() {
    CheckResult checked = checkGameFolder();
    if (static_cast<int>(checked.table.size()) != nextid)
        propertyFailed("the checker tells " + std::to_string(checked.table.size()) + " nodes, the registry holds " +
                       std::to_string(nextid));
    for (int id = 0; id < nextid; ++id) {
        const TableEntry& entry = checked.table[id];
        const Node* node = nodelist[id];
        float colour[3] = {node->red, node->green, node->blue};
        if (entry.name != node->name) propertyFailed("id " + std::to_string(id) + ": the checker tells " + entry.name);
        for (int i = 0; i < 3; ++i)
            if (static_cast<float>(entry.colour[i]) / 255.0f != colour[i])
                propertyFailed("id " + std::to_string(id) + ": the checker tells another colour");
    }
}

namespace {

std::map<std::pair<std::string, Rule>, int> findingsByFileAndRule(const CheckResult& checked) {
    std::map<std::pair<std::string, Rule>, int> counts;
    for (const Finding& finding : checked.findings) ++counts[{finding.location.path, finding.rule}];
    return counts;
}

}  // namespace

void checkSafeFixesMend() {
    const CheckResult before = checkGameFolder();
    const FixPlan plan = planFixes(before, safelyFixed);
    if (plan.applied.empty()) return;
    // Past the findings shown, what a fix lets through may not be told.
    if (!before.hidden.empty() || before.hiddenElsewhere > 0) return;
    for (const FixedFile& file : plan.files) writeFile(file.path, file.after);
    const CheckResult after = checkGameFolder();
    for (const FixedFile& file : plan.files) writeFile(file.path, file.before);
    auto counted = findingsByFileAndRule(before), left = findingsByFileAndRule(after);
    for (const auto& [key, count] : left)
        if (count > counted[key])
            propertyFailed("a safe fix added a finding of " + std::string(ruleInfo(key.second).id) + " in " +
                           key.first);
    std::map<std::pair<std::string, Rule>, int> mended;
    for (int index : plan.applied) ++mended[{before.findings[index].location.path, before.findings[index].rule}];
    for (const auto& [key, count] : mended)
        if (left[key] > counted[key] - count)
            propertyFailed("a safe fix left its finding of " + std::string(ruleInfo(key.second).id) + " in " +
                           key.first);
}

void propertyFailed(const std::string& what) {
    fprintf(stderr, "property failed: %s\n", what.c_str());
    abort();
}
