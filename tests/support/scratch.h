#pragma once

#include <string>

// A fresh working directory under /tmp, removed with everything in it when
// the object goes away.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& path() const { return root; }
    std::string at(const std::string& relative) const { return root + "/" + relative; }

    // Creates the parent directories of relative as needed.
    void write(const std::string& relative, const std::string& content) const;
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    void makeDirectory(const std::string& relative) const;
    // Every entry of a directory, hidden ones included, sorted.
    std::string listing(const std::string& relative) const;

    // game/mods listing the bundled mod, mods/fernwickvale and an empty world/.
    void installBundle() const;

private:
    std::string root;
};

std::string readFile(const std::string& path);
// Every entry of a directory, hidden ones included, sorted, one per line.
std::string listingOf(const std::string& path);
