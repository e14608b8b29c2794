#include "glibc_rand.h"

void GlibcRand::seed(unsigned int value) {
    int32_t word = value == 0 ? 1 : static_cast<int32_t>(value);
    r[0] = static_cast<uint32_t>(word);
    // 16807 * word modulo 2^31 - 1 without overflow (Schrage's method); for a
    // negative first word the remainder's sign follows it, as C's % does.
    for (int i = 1; i < LAG; ++i) {
        int64_t high = word / 127773, low = word % 127773;
        word = static_cast<int32_t>(16807 * low - 2836 * high);
        if (word < 0) word += 2147483647;
        r[i] = static_cast<uint32_t>(word);
    }
    // r[31] to r[33] are the first three places as they are: the first sum
    // is r[34] = r[31] + r[3], which takes the place of r[3].
    oldest = NEAR;
    for (int i = 0; i < 10 * LAG; ++i) next();
}

int GlibcRand::next() {
    // r[i] takes the place of r[i - 31], which no later number needs.
    uint32_t sum = r[oldest] + r[(oldest + LAG - NEAR) % LAG];
    r[oldest] = sum;
    oldest = (oldest + 1) % LAG;
    return static_cast<int>(sum >> 1);
}
