#include "node.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game.h"

Node* nodelist[NODE_CAPACITY];
int nextid = 0;

namespace {

// The scan reads, before any name, a dense copy in id order of what tells
// most names apart at once: two bytes per registered name, the low byte of
// its length and its last byte. It is filled when a node registers and only
// makes the same scan cheaper; it maps no name to an id.
const int LANES = 8;              // two-byte keys in a 16-byte register
const int BLOCK = 4 * LANES;      // four rows of LANES keys
alignas(16) uint16_t keys[NODE_CAPACITY];

uint16_t keyOf(std::string_view name) {
    unsigned last = name.empty() ? 0u : static_cast<unsigned char>(name.back());
    return static_cast<uint16_t>((name.size() & 0xFFu) | last << 8);
}

// The two bytes first: most slots are told apart without reading the node.
bool matches(int id, std::string_view name, uint16_t key) {
    if (keys[id] != key) return false;
    const std::string& candidate = nodelist[id]->name;
    return candidate.size() == name.size() && std::memcmp(candidate.data(), name.data(), name.size()) == 0;
}

// Whether any of the BLOCK keys from first on is key. One plain loop over
// the block's LANES columns, four keys each, that GCC and Clang at -O2 and
// -O3 compile to packed operations on LANES keys at once: SSE2 on x86-64,
// NEON on aarch64. A key equals the wanted one where their XOR is 0; with the
// top bit flipped, that XOR read as a signed number is then INT16_MIN, so a
// column holds the key where its signed minimum (which both instruction sets
// have) is INT16_MIN. Kept a loop rather than unrolled before it is
// vectorized, and ending in whole columns, it needs no branch and no
// reduction across lanes until the block's answer.
bool blockHolds(const uint16_t* first, uint16_t key) {
    const uint16_t flipped = key ^ 0x8000u;
    uint16_t found[LANES];
#pragma GCC unroll 1
    for (int lane = 0; lane < LANES; ++lane) {
        int16_t a = static_cast<int16_t>(first[lane] ^ flipped);
        int16_t b = static_cast<int16_t>(first[lane + LANES] ^ flipped);
        int16_t c = static_cast<int16_t>(first[lane + 2 * LANES] ^ flipped);
        int16_t d = static_cast<int16_t>(first[lane + 3 * LANES] ^ flipped);
        found[lane] = std::min(std::min(a, b), std::min(c, d)) == INT16_MIN ? 0xFFFF : 0;
    }
    uint64_t halves[2];
    static_assert(sizeof halves == sizeof found, "the columns fill two words");
    std::memcpy(halves, found, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// From id 0 upward; the first name of the same length and bytes wins. Only
// a whole block with a matching key is read slot by slot; the slots after the
// last whole block are read one by one.
Node* findByName(std::string_view name) {
    const uint16_t key = keyOf(name);
    const int count = nextid;
    const int whole = count - count % BLOCK;
    for (const uint16_t* block = keys; block < keys + whole; block += BLOCK) {
        if (!blockHolds(block, key)) continue;
        const int base = static_cast<int>(block - keys);
        for (int i = base; i < base + BLOCK; ++i)
            if (matches(i, name, key)) return nodelist[i];
    }
    for (int i = whole; i < count; ++i)
        if (matches(i, name, key)) return nodelist[i];
    return nullptr;
}

}  // namespace

Node::Node(const std::string& name, int red, int green, int blue, int id) : id(id), name(name) {
    this->red = static_cast<float>(red) / 255.0f;
    this->green = static_cast<float>(green) / 255.0f;
    this->blue = static_cast<float>(blue) / 255.0f;
}

Node* Node::create(const std::string& name, int red, int green, int blue) {
    if (nextid >= NODE_CAPACITY) {
        log("Node " + name + " not registered: the registry is full (" + std::to_string(NODE_CAPACITY) + " nodes)",
            2);
        return nullptr;
    }
    Node* node = new Node(name, red, green, blue, nextid);
    nodelist[nextid] = node;
    keys[nextid] = keyOf(name);
    ++nextid;
    return node;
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
