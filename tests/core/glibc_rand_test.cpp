/*
 * Seeds GlibcRand and the C library's srand alike and compares 10000 draws for each seed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "glibc_rand.h"

// The web build's generator against this C library's own rand, seed by seed.
TEST(GlibcRand, DrawsWhatTheCLibraryDraws) {
    // From 4000000000 to the cast of -1700000000 the seeds lie above INT_MAX, where a signed and
    // an unsigned reading differ.
    const unsigned int seeds[] = {0u,
                                  1u,
                                  2u,
                                  4000000000u,
                                  static_cast<unsigned int>(-1),
                                  static_cast<unsigned int>(INT_MIN),
                                  static_cast<unsigned int>(-1700000000),
                                  1700000000u};
    for (unsigned int seed : seeds) {
        GlibcRand generator;
        generator.seed(seed);
        // Restarts the library's sequence, which the whole process shares.
        srand(seed);
        for (int draw = 0; draw < 10000; ++draw) {
            int expected = rand();
            ASSERT_EQ(generator.next(), expected) << "seed " << seed << ", draw " << draw;
        }
    }
}
