#include "line_helpers.h"

void UnendedText::add(int c) {
    ++length;
    if (c != '\0' && start.size() < UNENDED_SHOWN) start += static_cast<char>(c);
}

// Keeps the buffer, so that a file of long lines costs no allocation a line.
void UnendedText::clear() {
    length = 0;
    start.clear();
}

int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
