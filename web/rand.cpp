// The web build's rand and srand are those of the GNU C library, which the
// native programs use: one seed, one world, native or web. They take the
// place of the web C library's own at link time.
#include <cstdlib>

#include "glibc_rand.h"

namespace {

GlibcRand generator;

}  // namespace

extern "C" int rand() { return generator.next(); }

extern "C" void srand(unsigned int seed) { generator.seed(seed); }
