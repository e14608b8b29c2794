#pragma once

#include <string_view>

// How much a finding matters, in the words compilers use.
enum class Severity {
    note,     // worth knowing, changes nothing
    warning,  // registered, but not as the line seems to say, or fragile
    error,    // the world will not show what the files seem to say
};

const char* severityName(Severity severity);

// Each kind of finding, as rule_list.h declares it.
enum class Rule {
#define RULE(name, id, severity, fix, summary) name,
#include "rule_list.h"
#undef RULE
};

// Whether a rule's findings come with a fix, and whether --fix applies it.
enum class FixSafety {
    none,    // no fix: what to write is the author's choice
    safe,    // applied by --fix: it never adds a finding
    unsafe,  // offered, not applied: it changes what is loaded or named
};

struct RuleInfo {
    Rule rule;
    const char* id;
    Severity severity;  // the usual one; a finding may say more or less
    FixSafety fix;
    const char* summary;
};

// Every rule, in the order the help text lists them: row i is the rule i.
inline constexpr RuleInfo RULES[] = {
#define RULE(name, id, severity, fix, summary) {Rule::name, id, Severity::severity, FixSafety::fix, summary},
#include "rule_list.h"
#undef RULE
};
inline constexpr int RULE_COUNT = sizeof RULES / sizeof RULES[0];

// The rule's place in RULES.
constexpr int ruleIndex(Rule rule) { return static_cast<int>(rule); }
constexpr const RuleInfo& ruleInfo(Rule rule) { return RULES[ruleIndex(rule)]; }

namespace rule_checks {

// An id is lower-case words joined by hyphens: it is typed in --exclude and
// stands as a tag in the man page.
constexpr bool wellFormed(std::string_view id) {
    if (id.empty() || id.front() == '-' || id.back() == '-') return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

constexpr bool everyRuleDeclaredOnceInOrder() {
    for (int i = 0; i < RULE_COUNT; ++i) {
        if (ruleIndex(RULES[i].rule) != i || !wellFormed(RULES[i].id) || *RULES[i].summary == '\0') return false;
        for (int j = 0; j < i; ++j)
            if (std::string_view(RULES[i].id) == RULES[j].id) return false;
    }
    return true;
}
static_assert(everyRuleDeclaredOnceInOrder(), "each rule of rule_list.h needs its own well-formed id and a summary");

// An enumerator written into the enum by hand, past the list, would have no
// row (ruleInfo would read past RULES). This switch is made from the list, so
// such an enumerator is a case it misses, and the compiler refuses that here
// whatever warnings the build asks for. The cases share one branch.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
constexpr bool hasRow(Rule rule) {
    switch (rule) {
#define RULE(name, id, severity, fix, summary) case Rule::name:
#include "rule_list.h"
#undef RULE
        return true;
    }
    return false;
}
#pragma GCC diagnostic pop

}  // namespace rule_checks

// The rule with this id, or nullptr.
const RuleInfo* ruleNamed(std::string_view id);
