#include "node.h"

#include <cstdio>
#include <cstring>

#include "game.h"

Node* nodelist[NODE_CAPACITY];
int nextid = 0;

namespace {

// Lengths first, so most names that differ cost one comparison of sizes.
Node* findByName(std::string_view name) {
    for (int i = 0; i < nextid; ++i) {
        const std::string& candidate = nodelist[i]->name;
        if (candidate.size() == name.size() &&
            std::memcmp(candidate.data(), name.data(), name.size()) == 0)
            return nodelist[i];
    }
    return nullptr;
}

}  // namespace

Node::Node(const std::string& name, int red, int green, int blue) : name(name) {
    this->red = static_cast<float>(red) / 255.0f;
    this->green = static_cast<float>(green) / 255.0f;
    this->blue = static_cast<float>(blue) / 255.0f;
    if (nextid >= NODE_CAPACITY) {
        id = -1;
        log("Node " + name + " not registered: the registry is full (1000 nodes)", 2);
        return;
    }
    id = nextid;
    nodelist[id] = this;
    ++nextid;
}

Node* Node::getNodeById(int id) {
    if (id >= 0 && id < nextid) return nodelist[id];
    return getNodeByName("unknown");
}

Node* Node::getNodeByName(std::string_view name) {
    Node* node = findByName(name);
    if (node != nullptr) return node;
    log("Node " + std::string(name) + " not found", 1);
    // Before start-up has registered "unknown" there is nothing to fall back
    // to: the caller gets no node rather than an endless retry.
    return findByName("unknown");
}

void Node::nmap() {
    log("Nodemap for " + name + ":", -1);
    fputs("\tName: ", stdout);
    fwrite(name.data(), 1, name.size(), stdout);
    printf("\n\tId: %d\n\tRed: %g\n\tGreen: %g\n\tBlue: %g\n", id, red, green, blue);
    fflush(stdout);
}

bool Node::operator==(const Node* other) const { return id == other->id; }
