/*
 * Releases a buffer with free; null is allowed.
 */
#include <vexocore/bdb.h>

#include <cstdlib>

void VLIBCBdbFree(void *buffer) {
    std::free(buffer);
}
