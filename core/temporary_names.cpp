/*
 * Builds and recognises the names of files written aside, a cut prefix followed by six letters or
 * digits. isTemporarySuffix sees only the tail, so its caller must match the prefix first.
 */
#include "temporary_names.h"

#include <time.h>
#include <unistd.h>

#include <cstring>

namespace {

const size_t SUFFIX_LENGTH = 6;
// Room in a file name of 255 bytes for the dot, the mark and the suffix.
const size_t LONGEST_BASE = 200;

}  // namespace

// At most 1 + 200 + 18 + 6 = 225 bytes with the suffix. Names alike in their first 200 bytes share
// one prefix.
std::string temporaryPrefix(const std::string& name) { return "." + name.substr(0, LONGEST_BASE) + TEMPORARY_MARK; }

std::string temporaryName(const std::string& prefix) {
    // Changes on each call, so a retry at the same clock reading still mixes another value.
    static unsigned long counter = 0;
    static const unsigned long pid = static_cast<unsigned long>(getpid());
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long mixed =
        static_cast<unsigned long>(now.tv_nsec) * 2654435761ul ^ pid * 40503ul ^ ++counter * 2246822519ul;
    const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string result = prefix;
    // Takes base 62 digits, lowest first.
    for (size_t i = 0; i < SUFFIX_LENGTH; ++i, mixed /= 62) result += letters[mixed % 62];
    return result;
}

bool isTemporarySuffix(const char* text) {
    if (std::strlen(text) != SUFFIX_LENGTH) return false;
    for (const char* c = text; *c != '\0'; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) return false;
    return true;
}
