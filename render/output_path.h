#pragma once

#include <string>

#include "links.h"

// Where a picture given the path OUTPUT goes. Only a picture file is ever
// replaced: a regular file, a name that does not exist yet, or a link (a
// chain of them) to one of these; then the picture replaces the file that
// the link names, beside it, and the link stays. A link that the system's
// guard for shared folders would stop is not followed (links.h). Anything
// else is refused.
struct OutputPlace {
    Descriptor folder;    // where the file goes, open with O_PATH
    std::string name;     // its name there
    std::string refusal;  // why it is refused, in words that follow "it" ("is a folder, ..."); "" when it is not
    int error = 0;        // errno when the path could not be looked at
};

OutputPlace placeOf(const std::string& output);
