/*
 * Gives a test a private directory tree and helpers that resolve relative names against its root.
 * Writing first creates the missing parent directories, and destruction walks the tree to delete
 * it. Apart from creating the root, failures are not reported: a file that cannot be opened reads
 * as an empty string.
 */
#include "scratch.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Creates only what stands before a slash: "/tmp/a/b" makes /tmp and /tmp/a, not b. An existing
// directory just makes mkdir fail, which is ignored.
void makeParents(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
}

}  // namespace

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

Scratch::Scratch() {
    char pattern[] = "/tmp/fernwickvale-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = pattern;
}

// FTW_DEPTH visits contents before their directory, which remove needs to find empty; FTW_PHYS
// keeps the walk from following symbolic links out of the tree.
Scratch::~Scratch() { nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

void Scratch::write(const std::string& relative, const std::string& content) const {
    makeParents(at(relative));
    std::ofstream out(at(relative), std::ios::binary | std::ios::trunc);
    out << content;
}

std::string Scratch::read(const std::string& relative) const { return readFile(at(relative)); }

bool Scratch::exists(const std::string& relative) const { return access(at(relative).c_str(), F_OK) == 0; }

// The added slash turns the last component into a parent as well, so it is created too.
void Scratch::makeDirectory(const std::string& relative) const { makeParents(at(relative) + "/"); }

std::string Scratch::listing(const std::string& relative) const { return listingOf(at(relative)); }

// A directory that cannot be opened gives "", the same as an empty one.
std::string listingOf(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += name + "\n";
    return joined;
}

void Scratch::installBundle() const {
    write("game/mods", readFile(std::string(BUNDLE_DIR) + "/game/mods"));
    write("mods/fernwickvale", readFile(std::string(BUNDLE_DIR) + "/mods/fernwickvale"));
    makeDirectory("world");
}
