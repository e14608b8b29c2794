#pragma once

// How much a finding matters, in the words compilers use.
enum class Severity {
    note,     // worth knowing, changes nothing
    warning,  // registered, but not as the line seems to say, or fragile
    error,    // the world will not show what the files seem to say
};

const char* severityName(Severity severity);

// Each kind of finding, under an id that stays the same from release to
// release, so that CI systems and editors can tell them apart.
enum class Rule {
    listUnreadable,
    readStopped,
    unendedLine,
    listEmptyLine,
    modNameRefused,
    modNameCrlf,
    modNameBlank,
    modMissing,
    modEmpty,
    modListedTwice,
    byteOrderMark,
    emptyLine,
    noSpace,
    emptyName,
    spaceAfterColour,
    tabSeparator,
    commentLine,
    badColour,
    textAfterColour,
    longWord,
    controlBytes,
    nonAsciiName,
    nodeDefinedTwice,
    registryFull,
    generatorNodeMissing,
};

struct RuleInfo {
    Rule rule;
    const char* id;
    Severity severity;  // the usual one; a finding may say more or less
    const char* summary;
};

// Every rule, in the order the help text lists them.
extern const RuleInfo RULES[];
extern const int RULE_COUNT;

// The rule's place in RULES.
int ruleIndex(Rule rule);
const RuleInfo& ruleInfo(Rule rule);
