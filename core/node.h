#pragma once

#include <string>
#include <string_view>

// One block type. Constructing a node registers it under the next free id;
// nodes are made on the heap during start-up and live until the process ends.
class Node {
public:
    Node(const std::string& name, int red, int green, int blue);

    // The node of that id, or "unknown" for an id that is not registered.
    static Node* getNodeById(int id);
    // The registered node of that name with the lowest id, or "unknown" after
    // one WARNING line.
    static Node* getNodeByName(std::string_view name);

    void nmap();
    bool operator==(const Node* other) const;

    float red;
    float green;
    float blue;
    int id;  // -1 for a node that was refused because the registry was full
    std::string name;
};

const int NODE_CAPACITY = 1000;

extern Node* nodelist[NODE_CAPACITY];
extern int nextid;
