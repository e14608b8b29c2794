/*
 * Joins the lines in memory: count 2 from first 5 gives n5 and n6.
 */
#include "numbered_nodes.h"

std::string numberedNodes(int count, const std::string& colour, int first) {
    std::string text;
    for (int i = first; i < first + count; ++i) text += "n" + std::to_string(i) + " " + colour + "\n";
    return text;
}
