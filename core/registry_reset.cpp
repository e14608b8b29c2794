/*
 * Deletes each node below nextid and nulls its slot, then restarts ids at 0.
 */
#include "registry_reset.h"

#include "node.h"

void resetRegistry() {
    for (int i = 0; i < nextid; ++i) {
        delete nodelist[i];
        nodelist[i] = nullptr;
    }
    nextid = 0;
}
