#include "node.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game.h"

Node* nodelist[NODE_CAPACITY];
int nextid = 0;

namespace {

// The scan reads, before any name, a dense copy in id order of what tells
// most names apart at once: one byte per registered name, made of its length
// and its last byte. It is filled when a node registers and only makes the
// same scan cheaper; it maps no name to an id.
const int LANES = 16;      // one-byte keys in a 16-byte register
const int BLOCK_ROWS = 8;  // rows of LANES keys in a block
const int BLOCK = BLOCK_ROWS * LANES;
alignas(16) uint8_t keys[NODE_CAPACITY];

// Names of one length get keys of their own for each last byte; a length one
// longer moves the key by 37, further than the letters reach.
uint8_t keyOf(std::string_view name) {
    unsigned last = name.empty() ? 0u : static_cast<unsigned char>(name.back());
    return static_cast<uint8_t>(last + 37u * name.size());
}

// The key first: most slots are told apart without reading the node.
bool matches(int id, std::string_view name, uint8_t key) {
    if (keys[id] != key) return false;
    const std::string& candidate = nodelist[id]->name;
    return candidate.size() == name.size() && std::memcmp(candidate.data(), name.data(), name.size()) == 0;
}

// Whether any of the ROWS rows of LANES keys from first on holds key. A
// plain loop over the LANES columns that GCC and Clang at -O2 and -O3
// compile to packed compares of LANES keys at once: SSE2 on x86-64, NEON on
// aarch64. The rows of a column are unrolled first (up to BLOCK_ROWS), since
// GCC at -O2 vectorizes only a loop with no loop inside.
template <int ROWS>
bool rowsHold(const uint8_t* first, uint8_t key) {
    uint8_t found[LANES];
    for (int lane = 0; lane < LANES; ++lane) {
        bool any = false;
#pragma GCC unroll 8
        for (int row = 0; row < ROWS; ++row) any |= first[lane + row * LANES] == key;
        found[lane] = any ? 0xFF : 0;
    }
    uint64_t halves[2];
    static_assert(sizeof halves == sizeof found, "the columns fill two words");
    std::memcpy(halves, found, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The slots from first up to end, one by one.
Node* findInSlots(int first, int end, std::string_view name, uint8_t key) {
    for (int i = first; i < end; ++i)
        if (matches(i, name, key)) return nodelist[i];
    return nullptr;
}

// From id 0 upward; the first name of the same length and bytes wins: whole
// blocks, a block that holds the key row by row, and a row that holds it
// slot by slot; after the last whole block, whole rows; then the last slots.
// No slot after the last node is read.
Node* findByName(std::string_view name) {
    const uint8_t key = keyOf(name);
    const int count = nextid;
    int first = 0;
    for (; first + BLOCK <= count; first += BLOCK) {
        if (!rowsHold<BLOCK_ROWS>(keys + first, key)) continue;
        for (int row = first; row < first + BLOCK; row += LANES)
            if (rowsHold<1>(keys + row, key))
                if (Node* node = findInSlots(row, row + LANES, name, key)) return node;
    }
    for (; first + LANES <= count; first += LANES)
        if (rowsHold<1>(keys + first, key))
            if (Node* node = findInSlots(first, first + LANES, name, key)) return node;
    return findInSlots(first, count, name, key);
}

}  // namespace

Node::Node(const std::string& fullName, int redByte, int greenByte, int blueByte, int nodeId)
    : red(static_cast<float>(redByte) / 255.0f),
      green(static_cast<float>(greenByte) / 255.0f),
      blue(static_cast<float>(blueByte) / 255.0f),
      id(nodeId),
      name(fullName) {}

Node* Node::create(const std::string& name, int red, int green, int blue) {
    if (nextid >= NODE_CAPACITY) {
        log("Node " + name + " not registered: the registry is full (" + std::to_string(NODE_CAPACITY) + " nodes)", 2);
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

// A node's debug dump, for whoever debugs a mod; no program calls it.
// cppcheck-suppress unusedFunction
void Node::nmap() {
    log("Nodemap for " + name + ":", -1);
    fputs("\tName: ", stdout);
    fwrite(name.data(), 1, name.size(), stdout);
    printf("\n\tId: %d\n\tRed: %g\n\tGreen: %g\n\tBlue: %g\n", id, red, green, blue);
    // A debug dump, as the log: a standard output that fails loses it.
    (void)fflush(stdout);
}

bool Node::operator==(const Node* other) const { return id == other->id; }
