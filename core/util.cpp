/*
 * Shifts a remainder of rand into the range: random(3, 5) adds 0, 1 or 2 to 3.
 */
#include "util.h"

#include <cstdlib>

int random(int a, int b) { return a + (rand() % (b - a + 1)); }
