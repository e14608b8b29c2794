/*
 * Checks properties of the registry and of the checker's fixes on the files in the current folder,
 * and aborts on the first that does not hold. startHarness comes first, as it enters the scratch
 * directory that the relative paths then refer to. The fix checks run checkGameFolder, write a
 * plan's files, run it again and put the old contents back before they compare, so a check that
 * passes leaves the next one the same input.
 */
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

// Only stdout is silenced: propertyFailed writes to stderr, so its message still gets out.
void startHarness() {
    enterScratchDirectory();
    if (freopen("/dev/null", "w", stdout) == nullptr) propertyFailed("no /dev/null");
    process = "FUZZ";
}

// Replaces what the file held. With size 0 it leaves an empty file and does not touch data, which
// may then be null.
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
    // At least one node is required, since slot 0 is read at the end.
    if (nextid < 1 || nextid > NODE_CAPACITY) propertyFailed("nextid " + std::to_string(nextid));
    for (int i = 0; i < nextid; ++i)
        if (nodelist[i] == nullptr || nodelist[i]->id != i) propertyFailed("slot " + std::to_string(i));
    for (int i = nextid; i < NODE_CAPACITY; ++i)
        if (nodelist[i] != nullptr) propertyFailed("slot past nextid " + std::to_string(i));
    if (nodelist[0]->name != "unknown") propertyFailed("id 0 is not unknown");
}

void checkTableMatchesRegistry() {
    CheckResult checked = checkGameFolder();
    // The sizes must agree before the loop, which indexes the checker's table with the registry's
    // ids.
    if (static_cast<int>(checked.table.size()) != nextid)
        propertyFailed("the checker tells " + std::to_string(checked.table.size()) + " nodes, the registry holds " +
                       std::to_string(nextid));
    for (int id = 0; id < nextid; ++id) {
        const TableEntry& entry = checked.table[id];
        const Node* node = nodelist[id];
        float colour[3] = {node->red, node->green, node->blue};
        if (entry.name != node->name) propertyFailed("id " + std::to_string(id) + ": the checker tells " + entry.name);
        // The comparison is exact, so a node must hold the very float that this division gives: a
        // byte of 51 needs 0.2f.
        for (int i = 0; i < 3; ++i)
            if (static_cast<float>(entry.colour[i]) / 255.0f != colour[i])
                propertyFailed("id " + std::to_string(id) + ": the checker tells another colour");
    }
}

namespace {

// The key leaves out line and column, because a fix can shift the findings that stand after it.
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
    // Looking up a missing key yields 0, so a finding of a file and rule that had none before
    // counts as added.
    auto counted = findingsByFileAndRule(before), left = findingsByFileAndRule(after);
    for (const auto& [key, count] : left)
        if (count > counted[key])
            propertyFailed("a safe fix added a finding of " + std::string(ruleInfo(key.second).id) + " in " +
                           key.first);
    std::map<std::pair<std::string, Rule>, int> mended;
    for (int index : plan.applied) ++mended[{before.findings[index].location.path, before.findings[index].rule}];
    // Each applied fix must lower its count by one: of three findings with two mended, at most one
    // may be left.
    for (const auto& [key, count] : mended)
        if (left[key] > counted[key] - count)
            propertyFailed("a safe fix left its finding of " + std::string(ruleInfo(key.second).id) + " in " +
                           key.first);
}

void checkEachFixMendsItsFinding() {
    const CheckResult before = checkGameFolder();
    for (size_t i = 0; i < before.findings.size(); ++i) {
        const Finding& finding = before.findings[i];
        if (!finding.fix || safelyFixed(finding)) continue;
        // Picks this one finding by its address, so that an equal finding elsewhere in the list is
        // not fixed along with it.
        const FixPlan plan = planFixes(before, [&](const Finding& other) { return &other == &finding; });
        if (plan.applied.empty())
            propertyFailed("a fix of " + std::string(ruleInfo(finding.rule).id) + " fits nowhere");
        for (const FixedFile& file : plan.files) writeFile(file.path, file.after);
        for (const FixPlan::Rename& rename : plan.renames)
            if (std::rename(rename.from.c_str(), rename.to.c_str()) != 0)
                propertyFailed("cannot rename " + rename.from);
        const CheckResult after = checkGameFolder();
        // The renames are undone before the contents are written back. In the other order, the
        // rename back would put the fixed text over the restored file.
        for (const FixPlan::Rename& rename : plan.renames) (void)std::rename(rename.to.c_str(), rename.from.c_str());
        for (const FixedFile& file : plan.files) writeFile(file.path, file.before);
        // A finding is the same one only if rule, path, line, column and message all agree; one
        // that has moved is not held against the fix.
        for (const Finding& left : after.findings)
            if (left.rule == finding.rule && left.location.path == finding.location.path &&
                left.location.line == finding.location.line && left.location.column == finding.location.column &&
                left.message == finding.message)
                propertyFailed("a fix of " + std::string(ruleInfo(finding.rule).id) + " left its finding at line " +
                               std::to_string(finding.location.line));
    }
}

// Never returns, so the code after a failed check can rely on what was checked, such as an open
// file or a filled slot.
void propertyFailed(const std::string& what) {
    fprintf(stderr, "property failed: %s\n", what.c_str());
    abort();
}
