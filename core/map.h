#pragma once

class Node;

// The world: 50 columns (x, left to right) by 50 rows (y, top to bottom).
// Cells point at registry nodes and own nothing; a new map is all empty.
class Map {
public:
    static constexpr int SIZE = 50;

    // The node of cell (x, y); no node for an empty cell or a position
    // outside the grid.
    Node* getNode(int x, int y) const;
    // Ignores a position outside the grid.
    void setNode(int x, int y, Node* node);

    Node* nodes[SIZE][SIZE] = {};
};
