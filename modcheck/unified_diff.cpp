#include "unified_diff.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

const size_t CONTEXT = 3;

std::vector<std::string_view> linesOf(const std::string& text) {
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.emplace_back(text.data() + start, end - start);
        start = end;
    }
    return lines;
}

// One step of the shortest edit script: a line kept, removed or added.
enum class Step { keep, remove, add };

// The shortest edit script between a and b (Myers' greedy algorithm), after
// the lines they share at both ends are set aside: the fixes change a few
// lines of a file, so the script is short whatever the file's length.
std::vector<Step> editScript(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    size_t head = 0, tail = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    // cppcheck takes the first loop's bound to hold here always, and so this
    // condition to be false: it is not, when the lines differ before the end.
    // cppcheck-suppress knownConditionTrueFalse
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    const long n = static_cast<long>(a.size() - head - tail), m = static_cast<long>(b.size() - head - tail);
    const long offset = n + m + 1;
    std::vector<long> v(2 * static_cast<size_t>(offset) + 1, 0);
    std::vector<std::vector<long>> trace;
    long found = -1;
    for (long d = 0; d <= n + m && found < 0; ++d) {
        // Only the diagonals that round d reads: memory in the script's length squared.
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
        for (long k = -d; k <= d; k += 2) {
            long x = k == -d || (k != d && v[k - 1 + offset] < v[k + 1 + offset]) ? v[k + 1 + offset]
                                                                                  : v[k - 1 + offset] + 1;
            long y = x - k;
            while (x < n && y < m && a[head + x] == b[head + y]) ++x, ++y;
            v[k + offset] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    // Walked back from the end, then turned round.
    std::vector<Step> middle;
    long x = n, y = m;
    for (long d = found; d > 0; --d) {
        const std::vector<long>& before = trace[static_cast<size_t>(d)];
        auto at = [&](long diagonal) { return before[static_cast<size_t>(diagonal + d)]; };
        const long k = x - y;
        const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
        const long previousK = down ? k + 1 : k - 1;
        const long previousX = at(previousK), previousY = previousX - previousK;
        while (x > previousX + (down ? 0 : 1) && y > previousY + (down ? 1 : 0)) middle.push_back(Step::keep), --x, --y;
        middle.push_back(down ? Step::add : Step::remove);
        x = previousX, y = previousY;
    }
    while (x > 0 && y > 0) middle.push_back(Step::keep), --x, --y;
    std::vector<Step> steps(head, Step::keep);
    steps.insert(steps.end(), middle.rbegin(), middle.rend());
    steps.insert(steps.end(), tail, Step::keep);
    return steps;
}

std::string range(size_t start, size_t count) {
    // A hunk that holds no line of a side names the line before it.
    if (count == 0) return std::to_string(start == 0 ? 0 : start - 1) + ",0";
    return count == 1 ? std::to_string(start) : std::to_string(start) + "," + std::to_string(count);
}

void addLine(std::string& out, char mark, std::string_view line) {
    out += mark;
    out.append(line.data(), line.size());
    if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

// A name as patch reads it in a header: as it is where it is plain ASCII
// without spaces, otherwise between double quotes with C's escapes and each
// other byte in octal, so that no byte of it reaches a terminal raw.
std::string headerName(const std::string& name) {
    bool plain = !name.empty();
    for (const char c : name) plain = plain && c > ' ' && c < 0x7F && c != '"' && c != '\\';
    if (plain) return name;
    std::string out = "\"";
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < ' ' || byte >= 0x7F) {
            char octal[5];
            snprintf(octal, sizeof octal, "\\%03o", byte);
            out += octal;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string unifiedDiff(const std::string& before, const std::string& after, const std::string& name) {
    if (before == after) return "";
    const std::vector<std::string_view> a = linesOf(before), b = linesOf(after);
    const std::vector<Step> steps = editScript(a, b);
    std::string out = "--- " + headerName(name) + "\n+++ " + headerName(name) + "\n";
    size_t i = 0;
    while (i < steps.size()) {
        while (i < steps.size() && steps[i] == Step::keep) ++i;
        if (i == steps.size()) break;
        // A hunk: the changes from here, joined while fewer than twice the
        // context keeps them apart, with the context around them.
        size_t first = i >= CONTEXT ? i - CONTEXT : 0, last = i;
        for (size_t kept = 0, j = i; j < steps.size(); ++j) {
            kept = steps[j] == Step::keep ? kept + 1 : 0;
            if (steps[j] != Step::keep) last = j;
            if (kept > 2 * CONTEXT) break;
        }
        const size_t end = std::min(steps.size(), last + 1 + CONTEXT);
        size_t lineA = 0, lineB = 0;
        for (size_t j = 0; j < first; ++j) lineA += steps[j] != Step::add, lineB += steps[j] != Step::remove;
        size_t countA = 0, countB = 0;
        for (size_t j = first; j < end; ++j) countA += steps[j] != Step::add, countB += steps[j] != Step::remove;
        out += "@@ -" + range(lineA + 1, countA) + " +" + range(lineB + 1, countB) + " @@\n";
        for (size_t j = first; j < end; ++j) {
            if (steps[j] == Step::keep)
                addLine(out, ' ', a[lineA++]), ++lineB;
            else if (steps[j] == Step::remove)
                addLine(out, '-', a[lineA++]);
            else
                addLine(out, '+', b[lineB++]);
        }
        i = end;
    }
    return out;
}
