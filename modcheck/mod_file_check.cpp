/*
 * Follows a mod file line by line as the programs' reader yields it, and reports what the lines
 * register and where that is likely a mistake. check runs the reader, which hands complete lines
 * to checkLine; that registers the node first and then passes the line to the narrower checks.
 * ModFileState carries what later lines inherit, such as the line that last set the name or a
 * colour value. What can only be told at the end, such as text without a line feed or a file that
 * would lose all its lines, is settled after the reader returns. Ids come from the shared
 * registry, so they depend on the order in which files are checked.
 */
#include "mod_file_check.h"

#include <string_view>

#include "line_helpers.h"
#include "node.h"
#include "text.h"

namespace {

const char* const CHANNELS[3] = {"red", "green", "blue"};
const size_t WORD_KEPT = WORD_LIMIT;

bool isHex(char c) { return hexDigit(static_cast<unsigned char>(c)) >= 0; }

// Empty text is not hexadecimal, so a bare "0x" or a missing part does not pass for digits.
bool allHex(std::string_view text) {
    for (char c : text)
        if (!isHex(c)) return false;
    return !text.empty();
}

// A negative value keeps its sign before two digits: -5 gives "-05", and 10 gives "0A".
std::string hexValue(int value) {
    char text[16];
    snprintf(text, sizeof text, value < 0 ? "-%02X" : "%02X", value < 0 ? -value : value);
    return text;
}

// The certain six-digit form of a colour written another common way.
std::string sixDigitForm(std::string_view token) {
    // The carriage return of a CR LF line end is not part of the colour.
    if (!token.empty() && token.back() == '\r') token.remove_suffix(1);
    // Doubles each digit: "#abc" becomes "#aabbcc".
    if (token.size() == 4 && token[0] == '#' && allHex(token.substr(1)))
        return {'#', token[1], token[1], token[2], token[2], token[3], token[3]};
    if (token.size() == 8 && (startsWith(token, "0x") || startsWith(token, "0X")) && allHex(token.substr(2)))
        return "#" + std::string(token.substr(2));
    // Six digits without a marker: "1a2b3c" would lose its "1" as the marker, so a "#" is put
    // before it. Other words, such as "red", give "" and so get no fix.
    if (token.size() == 6 && allHex(token)) return "#" + std::string(token);
    return "";
}

// Whether the token's columns say where its bytes are: the reader drops NUL
// bytes from words and keeps only the start of a long one.
bool tokenAsWritten(const ModFileLine& line) { return line.length + 1 - line.tokenColumn == line.token.size(); }

// The name, one space and the token must stand edge to edge: a name of 5 bytes at column 1 puts
// the token at column 7. When bytes were dropped or cut, the sum does not fit, and no edit may be
// built on these columns.
bool nameAsWritten(const ModFileLine& line) {
    return line.nameColumn > 0 && line.nameColumn + line.name.size() + 1 == line.tokenColumn;
}

Fix fixOf(std::string description, std::vector<TextEdit> edits) {
    Fix fix;
    fix.description = std::move(description);
    fix.edits = std::move(edits);
    return fix;
}

}  // namespace

void ModFileChecker::check(ModFileState& state, FILE* file) {
    // Findings before this index belong to files checked earlier and must keep their fixes.
    const size_t firstFinding = result.findings.size();
    FileFindings report(result, state.path);
    UnendedText unended = readModFile(file, [&](const ModFileLine& line) { checkLine(report, state, line); });
    bool stopped = false;
    // Reading broke off after the last complete line, hence the line number one past it.
    int cutShort = reportCutShort(report, unended.readError, state.lines + 1, stopped);
    // placed is told about the generator's mod only on its first reading, so a repeated one does
    // not count its names twice.
    const bool generator = state.mod == GENERATOR_MOD && !state.again;
    // The end of the file is not judged here: a repeated reading gives no findings of its own, and
    // after one that stopped early the end seen need not be the file's.
    if (state.again || stopped) {
        if (generator) placed.endedEarly(cutShort);
        report.finish();
        return;
    }
    // The name is what stands before the first space, or the whole text without one. The column 0
    // says that no place is known for a fix.
    if (unended.length > 0 && generator)
        placed.meantName(state.lines + 1, std::string(unended.start().substr(0, unended.start().find(' '))), 0);
    if (unended.length > 0) {
        // Start and end are the same, so the edit inserts: 10 bytes without a line feed give
        // column 11, just past the last one. The length counts the whole text, of which start()
        // may hold only the beginning.
        const Position end{state.lines + 1, column(unended.length + 1)};
        Fix fix = fixOf("end it with a line feed", {{state.path, end, end, "\n"}});
        const int finding = report.add(Rule::unendedLine, state.lines + 1, 1,
                                       "the last line " + quoted(unended.start()) +
                                           (unended.length > unended.start().size() ? "..." : "") +
                                           " has no line feed at its end, so it registers nothing: " + fix.description);
        addFix(result, finding, fix);
    } else if (state.lines == 0) {
        const int empty =
            report.add(Rule::modEmpty, 1, 1,
                       "the mod " + quoted(state.mod) + " registers nothing: " + quoted(state.path) + " is empty");
        if (generator) placed.endedEarly(empty);
    }
    // Has to wait until the reader is done, since the number of lines and laterMark are only then
    // final.
    withdrawUnsureRemovals(state, firstFinding, unended.length > 0);
    report.finish();
}

// Fixes that remove lines, where the lines that stay would say more: a file
// whose every line goes registers nothing, and a byte order mark that comes
// to the first line is read as one. The last removal is withdrawn in the
// first case, the first line's in the second.
void ModFileChecker::withdrawUnsureRemovals(const ModFileState& state, size_t firstFinding, bool unended) {
    int removals = 0;
    Finding* last = nullptr;
    for (size_t i = firstFinding; i < result.findings.size(); ++i) {
        Finding& finding = result.findings[i];
        const bool removal = finding.rule == Rule::emptyLine || finding.rule == Rule::commentLine;
        // A comment whose fix checkLine has already taken away is not counted. Its line stays, so
        // the removals then cannot reach the number of lines.
        if (!removal || !finding.fix || finding.location.path != state.path) continue;
        if (state.laterMark && finding.location.line == 1) {
            finding.fix.reset();
            continue;
        }
        ++removals;
        last = &finding;
    }
    // Three empty lines and nothing else give 3 removals for 3 lines, so the third keeps its line.
    // Text without a line feed stays behind the removed lines, so the file would not be empty and
    // the fixes may stand.
    if (last != nullptr && !unended && removals == state.lines) last->fix.reset();
}

// Registers the line's node and reports what is odd about it. The state is brought up to date
// before the findings are made, because their messages name the lines that a value came from.
void ModFileChecker::checkLine(FileFindings& report, ModFileState& state, const ModFileLine& line) {
    state.lines = line.number;
    const std::string fullName = state.mod + ":" + std::string(line.name);
    // Asked before registry.add, so this is the id that the line's own node gets.
    const int id = registry.nextId();
    // A full registry takes no more nodes, so the line is neither registered nor checked further.
    if (registry.full()) {
        const int full = registry.tellFull(report, line.number);
        if (state.mod == GENERATOR_MOD && !state.again) placed.cutByFullRegistry(full);
        return;
    }
    // A comment whose name a later line reuses cannot go without renaming that line's node.
    if (line.spaces == 0 && state.namingComment >= 0) result.findings[state.namingComment].fix.reset();
    // This line sets its own name, so later lines no longer reuse the comment's, and the removal
    // of that comment stays on offer.
    if (line.spaces > 0) state.nameLine = line.number, state.namingComment = -1;
    for (int i = 0; i < 3; ++i)
        if (line.converted[i]) state.colourLine[i] = line.number;
    // Mistaken lines are registered too, as the programs do it; leaving one out would shift the
    // ids of the nodes after it.
    registry.add({fullName, {line.colour[0], line.colour[1], line.colour[2]}, state.path, line.number});
    ++state.registered;
    // A repeated reading takes up ids like the first, but its lines are not reported a second
    // time.
    if (state.again) return;

    const std::string node = quoted(fullName) + " (id " + std::to_string(id) + ")";
    // Without a space, line.name still holds an earlier line's name, whose bytes and columns say
    // nothing about this line.
    const bool ownName = line.length > 0 && line.spaces > 0;
    // tabAt is a column counted from 1, with 0 for no tab. In "stone", a tab and "#808080" there
    // is no space, so it is all one token at column 1; the tab has index 5 in it, which makes
    // column 6.
    size_t tab, tabAt = 0;
    if ((tab = line.token.find('\t')) != std::string_view::npos)
        tabAt = line.tokenColumn + tab;
    else if (ownName && (tab = line.name.find('\t')) != std::string_view::npos)
        tabAt = line.nameColumn + tab;
    if (state.mod == GENERATOR_MOD) {
        const bool inToken = tabAt > 0 && line.token.find('\t') != std::string_view::npos;
        std::string_view meant = tabAt > 0 ? line.token.substr(0, line.token.find('\t')) : line.name;
        // Where the meant name's bytes are, for its fix; 0 where the columns do not say.
        size_t at = inToken ? (tokenAsWritten(line) ? line.tokenColumn : 0) : nameAsWritten(line) ? line.nameColumn : 0;
        if (startsWith(meant, BYTE_ORDER_MARK)) {
            meant.remove_prefix(BYTE_ORDER_MARK.size());
            at = at > 0 ? at + BYTE_ORDER_MARK.size() : 0;
        }
        placed.meantName(line.number, std::string(meant), column(at));
    }
    const bool mark = startsWith(ownName ? line.name : line.token, BYTE_ORDER_MARK);
    const bool marked = line.number == 1 && mark;
    if (marked) checkByteOrderMark(report, line, node);
    state.laterMark = state.laterMark || (mark && line.number > 1);
    // One cause, one finding: a line that one of these explains says nothing more.
    if (checkMistakenLine(report, state, line, tabAt, node)) return;
    checkNameAndColourWords(report, state, line, node);
    if (!ownName) return;
    // The mark already has its finding, so its bytes are left out here; otherwise they would be
    // told again as non-ASCII.
    checkNameBytes(report, line, marked ? BYTE_ORDER_MARK.size() : 0);
    // The node itself is registered by now, so its id is passed along to keep it from being taken
    // for an earlier one. A negative result means that the name is new.
    const int first = registry.earlier(fullName, id);
    if (first < 0) return;
    int finding = report.add(Rule::nodeDefinedTwice, line.number, column(line.nameColumn),
                             quoted(fullName) + " is registered again (id " + std::to_string(id) +
                                 "): lookups by this name find id " + std::to_string(first) + ", not this one");
    // Built member by member: GCC 12 at -O3 warns falsely on the nested braces.
    Note registeredFirst;
    registeredFirst.location = {registry.entry(first).path, registry.entry(first).line, 1};
    registeredFirst.message = "first registered here (id " + std::to_string(first) + ")";
    addNote(result, finding, std::move(registeredFirst));
}

// A finding of its own, whatever else the line holds.
void ModFileChecker::checkByteOrderMark(FileFindings& report, const ModFileLine& line, const std::string& node) {
    // Starts without edits: the description is needed for the message in either case, but the fix
    // is attached only if an edit is added below.
    Fix fix = fixOf("remove the byte order mark", {});
    // Every mark the word begins with goes, where its bytes stand from column 1 as they are read.
    const bool ownName = line.length > 0 && line.spaces > 0;
    // On a line without a space the mark stands in the token, since the name is not the line's
    // own.
    std::string_view word = ownName ? line.name : line.token;
    const bool asWritten = ownName ? nameAsWritten(line) && line.nameColumn == 1 : tokenAsWritten(line);
    // Counted in bytes: two marks of 3 bytes give 6, and the edit then runs from column 1 up to
    // column 7, which stays.
    size_t marks = 0;
    while (startsWith(word.substr(marks), BYTE_ORDER_MARK)) marks += BYTE_ORDER_MARK.size();
    // The line itself must begin with the mark's first byte; otherwise column 1 is not where the
    // mark stands, and the edit would remove something else.
    if (asWritten && line.start[0] == BYTE_ORDER_MARK[0])
        fix.edits.push_back(replacement(report.file(), 1, 1, column(marks + 1), ""));
    const int finding = report.add(
        Rule::byteOrderMark, line.number, 1,
        "the file begins with a byte order mark, which the programs read as part of the name: it registers " + node +
            ": " + fix.description);
    if (!fix.edits.empty()) addFix(result, finding, fix);
}

// Returns true when the line is explained as a comment or by its tab, and checkLine then stops.
// Comments come first, so a comment that holds a tab is told once, as a comment.
bool ModFileChecker::checkMistakenLine(FileFindings& report, ModFileState& state, const ModFileLine& line, size_t tabAt,
                                       const std::string& node) {
    // A "#" alone proves nothing, since a line with only a colour, such as "#808080", begins with
    // one too. It takes a space, a second "#" or the end of the line after it.
    const bool hashComment = line.start[0] == '#' && (line.start[1] == ' ' || line.start[1] == '#' || line.length == 1);
    if (hashComment || (line.start[0] == '/' && line.start[1] == '/') || line.start[0] == ';') {
        Fix fix = fixOf("remove it", {lineRemoval(report.file(), line.number)});
        const int finding = report.add(
            Rule::commentLine, line.number, 1,
            "mod files have no comments: this line registers " + node + " like any other: " + fix.description);
        addFix(result, finding, fix);
        // A comment with a space sets a name that a following line without one would reuse.
        // checkLine uses this index to withdraw the removal when that happens.
        if (line.spaces > 0) state.namingComment = finding;
        return true;
    }
    if (tabAt > 0) {
        const bool inToken = line.token.find('\t') != std::string_view::npos;
        Fix fix = fixOf("put one space between name and colour", {});
        // The finding is made in any case, but the edit only when the columns point at the tab's
        // real place.
        if (inToken ? tokenAsWritten(line) : nameAsWritten(line))
            fix.edits.push_back(replacement(report.file(), line.number, column(tabAt), column(tabAt + 1), " "));
        const int finding = report.add(Rule::tabSeparator, line.number, column(tabAt),
                                       "a tab does not separate a name from its colour: this line registers " + node +
                                           " with the colour of the lines before it: " + fix.description);
        if (!fix.edits.empty()) addFix(result, finding, fix);
        return true;
    }
    return false;
}

// The line's shape (its spaces and words), its colour and its word lengths.
void ModFileChecker::checkNameAndColourWords(FileFindings& report, const ModFileState& state, const ModFileLine& line,
                                             const std::string& node) {
    const bool ownName = line.length > 0 && line.spaces > 0;
    const std::string& path = report.file();
    if (line.length == 0) {
        Fix fix = fixOf("remove the line", {lineRemoval(path, line.number)});
        addFix(result,
               report.add(Rule::emptyLine, line.number, 1,
                          "an empty line registers one more node anyway: " + node +
                              ", with the name and colour of the lines before it: " + fix.description),
               fix);
    } else if (line.spaces == 0) {
        // nameLine is 0 until a line with a space has been read, and the node then gets the empty
        // name.
        std::string message = "no space on this line, so it has no name of its own: it registers " + node +
                              (state.nameLine > 0 ? ", reusing the name of line " + std::to_string(state.nameLine)
                                                  : ", with the empty name, since no earlier line set one");
        report.add(Rule::noSpace, line.number, 1, message);
    } else if (line.name.empty()) {
        // In "a  #808080" the token is at column 4 and the empty name at 3, so the space at column
        // 2 goes. In " #808080" the token is at column 2, and the space at column 1 goes.
        const bool twoSpaces = line.nameColumn > 1;
        // The space before the empty name, or the one the line begins with.
        const size_t space = twoSpaces ? line.nameColumn - 1 : line.tokenColumn - 1;
        Fix fix = fixOf(twoSpaces ? "put one space between name and colour" : "remove the space",
                        {replacement(path, line.number, column(space), column(space + 1), "")});
        addFix(result,
               report.add(Rule::emptyName, line.number, column(twoSpaces ? line.tokenColumn - 2 : 1),
                          "the name is empty (" +
                              std::string(twoSpaces ? "two spaces stand together" : "the line begins with a space") +
                              "): it registers " + node + ": " + fix.description),
               fix);
    } else if (line.token.empty()) {
        // In "stone #808080 " the last space makes "#808080" the name and leaves an empty token at
        // column 15; the edit removes column 14.
        Fix fix = fixOf("remove the space",
                        {replacement(path, line.number, column(line.tokenColumn - 1), column(line.tokenColumn), "")});
        addFix(result,
               report.add(Rule::spaceAfterColour, line.number, column(line.tokenColumn - 1),
                          "a space after the colour: " + quoted(line.name) + " becomes the name, " + node +
                              ", and its colour is left as the lines before gave it: " + fix.description),
               fix);
    }
    // An empty line has no colour to judge, and a token emptied by a space at the end has just
    // been reported.
    if (line.length > 0 && !(line.spaces > 0 && line.token.empty())) checkColour(report, state, line);
    if (line.longWord) {
        // Points at the first byte that was dropped. A word cut by the reader has exactly
        // WORD_KEPT bytes, which tells the cut one; the token is tried first, and column 1 serves
        // when neither fits.
        size_t at = line.token.size() == WORD_KEPT             ? line.tokenColumn + WORD_KEPT
                    : ownName && line.name.size() == WORD_KEPT ? line.nameColumn + WORD_KEPT
                                                               : 1;
        report.add(Rule::longWord, line.number, column(at),
                   "a word longer than " + std::to_string(WORD_KEPT) + " bytes: only its first " +
                       std::to_string(WORD_KEPT) + " are kept");
    }
}

// Bytes of a name that few tools show, or that depend on an encoding.
void ModFileChecker::checkNameBytes(FileFindings& report, const ModFileLine& line, size_t markSize) {
    const std::string_view name = line.name.substr(markSize);
    // The position counts from 1, with 0 for none, hence the "- 1" below: a control byte that is
    // third in a name at column 1 gives column 3.
    const size_t control = firstControlByte(name);
    bool nonAscii = false;
    // The cast matters where char is signed, since bytes from 0x80 up would be negative there and
    // the test would fail.
    for (const char byte : name) nonAscii = nonAscii || static_cast<unsigned char>(byte) >= 0x80;
    if (control > 0)
        report.add(Rule::controlBytes, line.number, column(line.nameColumn + markSize + control - 1),
                   "the node name " + quoted(line.name) + " holds control bytes, which few tools show");
    else if (nonAscii)
        report.add(Rule::nonAsciiName, line.number, column(line.nameColumn + markSize),
                   "the node name " + quoted(line.name) + " holds non-ASCII bytes" +
                       (validUtf8(name) ? "" : " that are not UTF-8") +
                       ": it works, but only as long as every file keeps the same encoding");
}

// How each colour value comes out of a token that is not well formed.
std::string ModFileChecker::colourReading(const ModFileState& state, const ModFileLine& line) const {
    std::string reading;
    for (int i = 0; i < 3; ++i) {
        reading += i == 0 ? "" : ", ";
        reading += CHANNELS[i];
        if (line.converted[i]) {
            // The pairs follow the one-byte marker, at the indexes 1, 3 and 5.
            const size_t start = 1 + 2 * static_cast<size_t>(i);
            // A short token has no such pair: substr would throw for a start past its end, so an
            // empty view stands in.
            const std::string_view pair = start < line.token.size() ? line.token.substr(start, 2) : std::string_view();
            reading += " " + hexValue(line.colour[i]);
            // A value can be converted from less than two digits, so the text it came from is
            // shown beside it.
            if (pair.size() != 2 || !isHex(pair[0]) || !isHex(pair[1])) reading += " (from " + quoted(pair) + ")";
        } else if (state.colourLine[i] > 0 && state.colourLine[i] < line.number) {
            // This pair gave no value, so the channel still holds what an earlier line set, and
            // the message names that line.
            reading += " keeps " + hexValue(line.colour[i]) + " from line " + std::to_string(state.colourLine[i]);
        } else {
            reading += " keeps 00, since no earlier line set it";
        }
    }
    return reading;
}

// A colour is a marker and six hexadecimal digits; anything else is read
// pair by pair, and each value a pair does not convert keeps its last one.
void ModFileChecker::checkColour(FileFindings& report, const ModFileState& state, const ModFileLine& line) {
    const std::string_view token = line.token;
    // The marker can be any byte, so "x808080" passes as well. With fewer than 7 bytes, there are
    // no six digits after it.
    if (token.size() >= 7 && allHex(token.substr(1, 6))) {
        std::string_view rest = token.substr(7);
        // The carriage return of a CR LF line end changes nothing.
        if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
        if (rest.empty()) return;
        // In "stone #808080ff" the token is at column 7, so the text to remove runs from column 14
        // up to 16.
        const size_t from = line.tokenColumn + 7;
        Fix fix =
            fixOf("remove it", {replacement(report.file(), line.number, column(from), column(from + rest.size()), "")});
        const int finding = report.add(Rule::textAfterColour, line.number, column(from),
                                       "the text " + quoted(rest) + " after the colour is ignored: " + fix.description);
        // The message tells of the ignored text in any case; the edit needs columns that match the
        // file's bytes.
        if (tokenAsWritten(line)) addFix(result, finding, fix);
        return;
    }
    const std::string written = sixDigitForm(token);
    // A carriage return stays outside the edit, so the line end is kept. For "stone #abc" with
    // one, the token at column 7 has 5 bytes, and the edit runs from column 7 up to 11.
    const size_t end = line.tokenColumn + token.size() - (!token.empty() && token.back() == '\r' ? 1 : 0);
    const Fix fix = fixOf("write " + quoted(written),
                          {replacement(report.file(), line.number, column(line.tokenColumn), column(end), written)});
    const int finding = report.add(Rule::badColour, line.number, column(line.tokenColumn),
                                   "the colour " + quoted(token) + " is not a marker and six hexadecimal digits: " +
                                       colourReading(state, line) + (written.empty() ? "" : ": " + fix.description));
    // Without a certain six-digit form the finding only tells how the values come out, and the fix
    // built above is dropped.
    if (!written.empty() && tokenAsWritten(line)) addFix(result, finding, fix);
}
