#include "lsp_framing.h"

#include <cctype>
#include <string_view>

namespace {

// Headers are short; a longer line is kept only this far.
const size_t HEADER_LINE_KEPT = 1024;

// Where "Content-Length:" starts in a line, whatever its case, or npos.
size_t lengthHeaderAt(std::string_view line) {
    const std::string_view name = "content-length:";
    for (size_t at = 0; at + name.size() <= line.size(); ++at) {
        size_t i = 0;
        while (i < name.size() && std::tolower(static_cast<unsigned char>(line[at + i])) == name[i]) ++i;
        if (i == name.size()) return at;
    }
    return std::string_view::npos;
}

// The header's value: decimal digits between optional blanks; false for
// anything else, or a number past what any body here may be.
bool readLength(std::string_view value, size_t& length) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (value.empty() || value.size() > 18) return false;
    length = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return false;
        length = length * 10 + static_cast<size_t>(c - '0');
    }
    return true;
}

}  // namespace

bool FrameReader::readLine(std::string& line) {
    line.clear();
    int c;
    while ((c = getc(in)) != EOF && c != '\n')
        if (line.size() < HEADER_LINE_KEPT) line.push_back(static_cast<char>(c));
    if (c == EOF && line.empty()) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

FramedMessage FrameReader::next() {
    FramedMessage frame;
    bool lengthGiven = false, lengthValid = false;
    std::string line;
    while (true) {
        if (!readLine(line)) return frame;  // FrameStatus::end
        if (line.empty()) {
            if (lengthGiven) break;
            ++frame.dropped;  // a blank line before any header
            continue;
        }
        const size_t at = lengthHeaderAt(line);
        if (at == std::string::npos) {
            // Another header (Content-Type) is fine once the length came;
            // before it, the line is the rest of something else.
            if (!lengthGiven) frame.dropped += line.size() + 1;
            continue;
        }
        frame.dropped += at;
        lengthGiven = true;
        lengthValid = readLength(std::string_view(line).substr(at + 15), frame.length);
    }
    if (!lengthValid) {
        frame.status = FrameStatus::noLength;
        return frame;
    }
    if (frame.length > MESSAGE_LIMIT) {
        char skipped[4096];
        size_t left = frame.length;
        while (left > 0) {
            const size_t got = fread(skipped, 1, left < sizeof skipped ? left : sizeof skipped, in);
            if (got == 0) return frame;  // FrameStatus::end
            left -= got;
        }
        frame.status = FrameStatus::tooLarge;
        return frame;
    }
    frame.body.resize(frame.length);
    if (fread(frame.body.data(), 1, frame.length, in) != frame.length) {
        frame.body.clear();
        return frame;  // FrameStatus::end
    }
    frame.status = FrameStatus::body;
    return frame;
}

bool writeFrame(FILE* out, const std::string& body) {
    fprintf(out, "Content-Length: %zu\r\n\r\n", body.size());
    fwrite(body.data(), 1, body.size(), out);
    return fflush(out) == 0 && !ferror(out);
}
