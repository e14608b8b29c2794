#pragma once

#include <cstdint>

// The numbers that the GNU C library's rand gives after srand, drawn the
// same way: the world of a seed depends on them, and the web build's C
// library draws others. Only the web build draws from it (web/rand.cpp);
// the native programs keep their C library's rand.
//
// The generator adds with feedback: after seeding, the n-th number is the
// upper 31 bits of r[n + 344], where r[0] to r[30] come from the seed,
// r[31] to r[33] are r[0] to r[2] again, and r[i] = r[i - 3] + r[i - 31]
// modulo 2^32 from r[34] on.
class GlibcRand {
public:
    GlibcRand() { seed(1); }  // rand before any srand draws as after srand(1)

    // As srand: r[0] is the seed read as a signed 32-bit number (0 counts
    // as 1), r[1] to r[30] each the last times 16807 modulo 2^31 - 1, and
    // the first 310 numbers are thrown away.
    void seed(unsigned int value);
    // As rand: from 0 to 2^31 - 1.
    int next();

private:
    static const int LAG = 31;  // the older of the two terms
    static const int NEAR = 3;  // the nearer one
    uint32_t r[LAG];
    int oldest = 0;  // where r[i - 31] is, and where r[i] goes
};
