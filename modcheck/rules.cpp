/*
 * Gives a severity its printed word and finds a rule by exact id, going through RULES in order.
 */
#include "rules.h"

const char* severityName(Severity severity) {
    switch (severity) {
        case Severity::note: return "note";
        case Severity::warning: return "warning";
        case Severity::error: return "error";
    }
    return "error";
}

const RuleInfo* ruleNamed(std::string_view id) {
    for (const RuleInfo& rule : RULES)
        if (id == rule.id) return &rule;
    return nullptr;
}
