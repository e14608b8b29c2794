#pragma once

#include <string>

#include "file_error.h"
#include "links.h"

// A folder made whole beside the name it is to have: made under a temporary
// name (".NAME.fernwickvale-tmp.XXXXXX"), marked by a lock of its run for as
// long as the run lives, filled, synced, and renamed to NAME only when
// complete, never over anything already there. A run that dies leaves its
// folder unmarked; the next one made beside the same NAME removes it.
class NewFolder {
public:
    NewFolder() = default;
    ~NewFolder();  // removes the folder unless it was put in place
    NewFolder(const NewFolder&) = delete;
    NewFolder& operator=(const NewFolder&) = delete;

    // Makes the folder in parent (which must outlive this) beside name.
    // shown is its final path as messages give it.
    FileError make(int parent, const std::string& name, const std::string& shown);
    // Its temporary name beside its final one.
    const std::string& nameAside() const { return temporary; }
    // Syncs the folder and renames it to its name, then syncs the parent.
    // Something already at the name is left alone, and taken says so.
    FileError putInPlace(bool& taken);

private:
    int parent = -1;
    Descriptor folder;
    std::string temporary, name, shown;
};
