#pragma once

#include <string>
#include <string_view>

// One block type, registered under an id of its own; nodes are made during
// start-up and live until the process ends.
class Node {
public:
    // Registers a new node under the next free id. A full registry makes no
    // node: it logs one ERROR line and yields null.
    static Node* create(const std::string& name, int red, int green, int blue);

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
    int id;
    std::string name;

private:
    Node(const std::string& fullName, int redByte, int greenByte, int blueByte, int nodeId);
};

const int NODE_CAPACITY = 1000;

extern Node* nodelist[NODE_CAPACITY];
extern int nextid;
