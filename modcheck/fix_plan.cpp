/*
 * Turns the fixes of a check into new file texts, without writing any file. planFixes walks the
 * findings in order and takes each chosen fix whole or not at all, so an earlier finding wins over
 * a later one that clashes with it. Every edit names places in the text as it was before any fix;
 * therefore the edits collected for a file are applied together to that first text each time,
 * never to an already changed one.
 */
#include "fix_plan.h"

#include <algorithm>
#include <cstdio>

#include "input.h"

namespace {

// Where each line of a text starts, as byte offsets; one more entry past a
// final line feed, for the place at the end.
std::vector<size_t> lineStarts(const std::string& text) {
    // "ab\nc" gives 0 and 3; an empty text still has one line, starting at 0.
    std::vector<size_t> starts = {0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    return starts;
}

// The byte offset of a position, or false when the text has no such place.
bool offsetOf(const std::vector<size_t>& starts, size_t size, const Position& at, size_t& offset) {
    if (at.line < 1 || at.column < 1 || static_cast<size_t>(at.line) > starts.size()) return false;
    const size_t line = static_cast<size_t>(at.line) - 1;
    const size_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : size;  // its line feed, or the end
    offset = starts[line] + static_cast<size_t>(at.column) - 1;
    return offset <= end;
}

// Borrows the edit's text, so the edits must outlive it.
struct Span {
    size_t start, end;
    const std::string* text;
};

bool overlaps(const Span& a, const Span& b) {
    if (a.start == a.end && b.start == b.end) return a.start == b.start;  // two insertions at one place
    // Ends are exclusive: 0 to 3 and 3 to 5 only touch, while 0 to 4 and 3 to 5 clash.
    return a.start < b.end && b.start < a.end;
}

}  // namespace

// On a read error text holds the part read so far; when the file cannot be opened it is left as it
// was.
bool readWholeFile(const std::string& path, std::string& text) {
    InputOpening opening = openInputQuietly(path);
    if (opening.file == nullptr) return false;
    char buffer[65536];
    size_t got;
    text.clear();
    while ((got = fread(buffer, 1, sizeof buffer, opening.file.get())) > 0) text.append(buffer, got);
    return !ferror(opening.file.get());
}

bool safelyFixed(const Finding& finding) { return finding.fix && ruleInfo(finding.rule).fix == FixSafety::safe; }

// Every edit is placed and compared with the others before the first replacement, so a false
// return leaves text unchanged.
bool applyEdits(std::string& text, const std::vector<TextEdit>& edits) {
    const std::vector<size_t> starts = lineStarts(text);
    std::vector<Span> spans;
    for (const TextEdit& edit : edits) {
        Span span{0, 0, &edit.text};
        if (!offsetOf(starts, text.size(), edit.start, span.start) ||
            !offsetOf(starts, text.size(), edit.end, span.end) || span.end < span.start)
            return false;
        for (const Span& other : spans)
            if (overlaps(span, other)) return false;
        spans.push_back(span);
    }
    // From the end backwards, so that the offsets before stay right.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start > b.start; });
    for (const Span& span : spans) text.replace(span.start, span.end - span.start, *span.text);
    return true;
}

FixPlan planFixes(const CheckResult& result, const std::function<bool(const Finding&)>& chosen,
                  const OpenText& openText) {
    FixPlan plan;
    // Grows together with plan.files, so one index serves both.
    std::vector<std::vector<TextEdit>> taken;  // per file of the plan, the edits so far
    auto fileIndex = [&](const std::string& path) -> int {
        for (size_t i = 0; i < plan.files.size(); ++i)
            if (plan.files[i].path == path) return static_cast<int>(i);
        // The first use of a path fixes its before text for the whole plan. A file stays in the
        // plan even if the fix that brought it in is then left out, with after equal to before.
        FixedFile file{path, "", ""};
        const std::string* open = openText ? openText(path) : nullptr;
        if (open != nullptr)
            file.before = *open;
        else if (!readWholeFile(path, file.before))
            return -1;
        file.after = file.before;
        plan.files.push_back(std::move(file));
        taken.emplace_back();
        return static_cast<int>(plan.files.size()) - 1;
    };
    for (size_t i = 0; i < result.findings.size(); ++i) {
        const Finding& finding = result.findings[i];
        if (!finding.fix || !chosen(finding)) continue;
        const Fix& fix = *finding.fix;
        bool fits = true;
        // Two renames clash when they share a source or a target.
        for (const FixPlan::Rename& rename : plan.renames)
            fits = fits && !(fix.renames() && (rename.from == fix.renameFrom || rename.to == fix.renameTo));
        // Edits are tried on each file's edits so far; a clash leaves every file as it was.
        std::vector<std::pair<int, std::vector<TextEdit>>> trial;
        for (const TextEdit& edit : fix.edits) {
            const int file = fits ? fileIndex(edit.path) : -1;
            fits = file >= 0;
            if (!fits) break;
            auto at = std::find_if(trial.begin(), trial.end(), [&](const auto& t) { return t.first == file; });
            // Starts from a copy of the edits already taken, so dropping trial undoes everything
            // this fix tried.
            if (at == trial.end()) at = trial.insert(trial.end(), {file, taken[file]});
            at->second.push_back(edit);
        }
        std::vector<std::string> texts;
        for (auto& [file, edits] : trial) {
            texts.push_back(plan.files[file].before);
            fits = fits && applyEdits(texts.back(), edits);
        }
        if (!fits) {
            // Holds indexes into result.findings; a finding without a fix, or not chosen, is in
            // neither this list nor applied.
            plan.leftOut.push_back(static_cast<int>(i));
            continue;
        }
        // Reached only when the edits fit in every file; texts and trial run in the same order.
        for (size_t t = 0; t < trial.size(); ++t) {
            taken[trial[t].first] = std::move(trial[t].second);
            plan.files[trial[t].first].after = std::move(texts[t]);
        }
        if (fix.renames()) plan.renames.push_back({fix.renameFrom, fix.renameTo});
        plan.applied.push_back(static_cast<int>(i));
    }
    return plan;
}
