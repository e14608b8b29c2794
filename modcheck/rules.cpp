#include "rules.h"

const char* severityName(Severity severity) {
    switch (severity) {
        case Severity::note: return "note";
        case Severity::warning: return "warning";
        case Severity::error: return "error";
    }
    return "error";
}

const RuleInfo RULES[] = {
    {Rule::listUnreadable, "list-unreadable", Severity::error, "game/mods is missing or cannot be read: no mod is loaded"},
    {Rule::readStopped, "read-stopped", Severity::error, "reading a file stopped before its end (an I/O error)"},
    {Rule::unendedLine, "unended-line", Severity::error, "the last line has no line feed, so it is not read"},
    {Rule::listEmptyLine, "list-empty-line", Severity::error, "an empty line of game/mods names no mod"},
    {Rule::modNameRefused, "mod-name-refused", Severity::error,
     "a mod name the programs skip: too long, with \"/\", or \".\" or \"..\""},
    {Rule::modNameCrlf, "mod-name-crlf", Severity::error, "a mod name ends in a carriage return (CR LF line ends)"},
    {Rule::modNameBlank, "mod-name-blank", Severity::warning, "a mod name begins or ends with a space or a tab"},
    {Rule::modMissing, "mod-missing", Severity::error, "a listed mod's file is missing or cannot be read"},
    {Rule::modEmpty, "mod-empty", Severity::error, "a listed mod's file has no line, so the mod registers nothing"},
    {Rule::modListedTwice, "mod-listed-twice", Severity::warning, "a mod is listed again and registered twice"},
    {Rule::byteOrderMark, "byte-order-mark", Severity::error, "a file begins with a byte order mark, read as part of a name"},
    {Rule::emptyLine, "empty-line", Severity::warning, "an empty line of a mod file registers a node anyway"},
    {Rule::noSpace, "no-space", Severity::warning, "a line without a space reuses the name of the line before"},
    {Rule::emptyName, "empty-name", Severity::warning, "a line whose name is empty (a leading space, or two spaces)"},
    {Rule::spaceAfterColour, "space-after-colour", Severity::warning, "a space after the colour makes it the name"},
    {Rule::tabSeparator, "tab-separator", Severity::error, "a tab where one space separates name and colour"},
    {Rule::commentLine, "comment-line", Severity::warning, "a line meant as a comment registers a node"},
    {Rule::badColour, "bad-colour", Severity::error, "a colour that is not a marker and six hexadecimal digits"},
    {Rule::textAfterColour, "text-after-colour", Severity::warning, "text after the six digits is ignored"},
    {Rule::longWord, "long-word", Severity::warning, "a word longer than the programs keep is cut short"},
    {Rule::controlBytes, "control-bytes", Severity::warning, "a node name holds control bytes"},
    {Rule::nonAsciiName, "non-ascii-name", Severity::note, "a node name holds bytes that are not ASCII"},
    {Rule::nodeDefinedTwice, "node-defined-twice", Severity::warning,
     "a node name is registered again; lookups find the first"},
    {Rule::registryFull, "registry-full", Severity::error, "the registry is full: later lines register nothing"},
    {Rule::generatorNodeMissing, "generator-node-missing", Severity::error,
     "no mod defines a node the world generator places"},
};
const int RULE_COUNT = sizeof RULES / sizeof RULES[0];

int ruleIndex(Rule rule) {
    for (int i = 0; i < RULE_COUNT; ++i)
        if (RULES[i].rule == rule) return i;
    return 0;
}

const RuleInfo& ruleInfo(Rule rule) { return RULES[ruleIndex(rule)]; }
