#include <vexocore/conf.h>

// Pools are built on RAID: a model has both or neither, so they share one
// answer and one cache.
int VLIBCSupportPool(void) {
    return VLIBCSupportRAID();
}
