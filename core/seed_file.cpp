/*
 * Writes a seed as bare decimal text and reads it back, handing on the text only when isSeed
 * accepts all of it.
 */
#include "seed_file.h"

#include <cstdio>

#include "input.h"

namespace {

// The longest seed, "-2147483648", and one character more to tell a longer
// text apart.
const size_t LONGEST = 11;

bool isSeed(const std::string& text) {
    size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    // Ten digits keep value under 10000000000, so it cannot overflow before the range check; an
    // empty text and a lone "-" end here.
    if (text.size() == start || text.size() - start > 10) return false;
    long long value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return start == 1 ? value <= 2147483648LL : value <= 2147483647LL;
}

}  // namespace

FileError writeSeedText(FILE* file, int seed, const std::string& path) {
    if (fprintf(file, "%d", seed) < 0) return lastError(path);
    return {};
}

std::string readSeed() {
    InputStream file = openInput(SEED_PATH);
    if (file == nullptr) return "";
    char buffer[LONGEST + 1];
    // A full 12-byte buffer holds more than any seed, and isSeed refuses it by length.
    size_t length = fread(buffer, 1, sizeof buffer, file.get());
    if (length < sizeof buffer) warnIfCutShort(readEndError(file.get()), SEED_PATH);
    std::string text(buffer, length);
    return isSeed(text) ? text : "";
}
