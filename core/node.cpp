#include "node.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "game.h"

Node* nodelist[NODE_CAPACITY];
int nextid = 0;

namespace {

// The scan reads, before any name, a dense copy in id order of what tells
// most names apart at once: two bytes per registered name, the low byte of
// its length and its last byte. It is filled when a node registers and only
// makes the same scan cheaper; it maps no name to an id.
const int BLOCK = 32;
uint16_t keys[NODE_CAPACITY];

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

// Whether any of the BLOCK words from base on is key.
bool blockHolds(int base, uint16_t key) {
#if defined(__SSE2__)
    // Eight words a compare; every x86-64 processor has these instructions.
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(key));
    __m128i any = _mm_setzero_si128();
    for (int j = 0; j < BLOCK; j += 8) {
        __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + base + j));
        any = _mm_or_si128(any, _mm_cmpeq_epi16(words, wanted));
    }
    return _mm_movemask_epi8(any) != 0;
#else
    bool any = false;
    for (int j = 0; j < BLOCK; ++j) any |= keys[base + j] == key;
    return any;
#endif
}

// From id 0 upward; the first name of the same length and bytes wins. The
// words of whole blocks are compared at once, and only a block with a
// matching word is read slot by slot; the slots after the last whole block
// are read one by one.
Node* findByName(std::string_view name) {
    const uint16_t key = keyOf(name);
    int base = 0;
    for (; base + BLOCK <= nextid; base += BLOCK) {
        if (!blockHolds(base, key)) continue;
        for (int i = base; i < base + BLOCK; ++i)
            if (matches(i, name, key)) return nodelist[i];
    }
    for (int i = base; i < nextid; ++i)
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
