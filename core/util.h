#pragma once

// A random integer from a to b inclusive, drawn once from the standard
// library's rand. Callers pass a <= b.
int random(int a, int b);
