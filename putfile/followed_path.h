#pragma once

#include <string>

#include "links.h"

// Where putfile is to write a file: the folder that holds its last name,
// looked up as lookUpGuarded looks it up, so that a link that the system's
// guard for shared folders would stop is not followed, whatever this
// machine's setting.
struct WritePlace {
    Descriptor folder;    // the folder, open with O_PATH
    std::string name;     // the last name in it: no link; a file, or nothing yet
    std::string trouble;  // why the file cannot be written there, in words; "" when it can
};

// The place of folder/name. With makeFolders, the folders of name that do not
// exist yet are made first (never those of folder), each looked up the same
// way and synced into the folder that holds it.
WritePlace placeToWrite(const std::string& folder, const std::string& name, bool makeFolders);

// folder/name, as messages give it ("" for folder gives name).
std::string joined(const std::string& folder, const std::string& name);
