#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check.h"
#include "findings.h"

// The mod whose nodes the world generator places.
extern const std::string GENERATOR_MOD;

// What joins the files around the nodes the world generator places: the
// listings of its mod (or of names that look meant for it), the names its
// lines seem to give, why it ends early, and the mods whose nodes nothing
// places. Told at the end, once every file is read, at their causes.
class PlacedNodes {
public:
    explicit PlacedNodes(CheckResult& into) : result(into) {}

    // A line of game/mods that names a mod, with the finding shown there
    // (-1 for none) and whether the mod's file was read.
    void listed(std::string_view name, int line, int finding, bool loaded);
    // A mod read at its first listing that registered nodes.
    void registered(const std::string& mod, int line, int nodes);

    // A line of the generator's mod and the own name it seems meant to give,
    // with the column where its bytes start (0 where that is not known).
    void meantName(int line, std::string name, int column);
    // The full registry dropped lines of the generator's mod.
    void cutByFullRegistry(int registryFullFinding);
    // The generator's mod ends early; the finding that tells why, or -1.
    void endedEarly(int finding);

    // The generator's nodes that no mod defines, each told once at its
    // cause; listFinding is game/mods' own finding when it was not read.
    void checkGeneratorNodes(int listFinding);
    // One note per mod whose nodes the generator never places, told in the
    // list's findings.
    void noteUnplacedMods(FileFindings& list);

private:
    // The first listing of the generator's mod, or of a name that looks
    // meant for it, and the finding made there.
    struct Listing {
        int line = 0;      // 0 while there is none
        int finding = -1;  // index of the finding at that line, if one is shown
        bool loaded = false;
        std::string name;
    };
    struct Registered {
        std::string mod;
        int line = 0, nodes = 0;
    };

    void checkRenamedNodes(const std::vector<std::string>& missing);
    struct Meant {
        int line = 0, column = 0;
        std::string name;
    };

    void tellAlone(const Location& at, const std::string& message, const Fix* fix = nullptr);

    CheckResult& result;
    Listing exactListing, nearListing;
    // The names the lines of the generator's mod seem to give, by line.
    std::vector<Meant> meantNames;
    std::vector<Registered> others;  // bounded by the registry: each has a node
    bool modCut = false;
    int cutFinding = -1, endFinding = -1;
};
