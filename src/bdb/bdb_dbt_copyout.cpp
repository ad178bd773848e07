#include <vexocore/bdb.h>
#include <vexocore/string.h>

#include "internal/vlibc.hpp"

#include <cstring>

int VLIBCDBTCopyOut(const DBT *dbt, void **buffer, size_t *size, int unscramble) {
    if (!dbt || !buffer || !size) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (VLIBCCheckAndRealloc(buffer, size, dbt->size) != 0) {
        syslog(LOG_ERR, "%s:%d VLIBCCheckAndRealloc failed. vexoerr=0x%04X", VLIBC_SOURCE, __LINE__,
               static_cast<unsigned>(VLIBCErrGet()));
        return -1;
    }
    if (unscramble)
        return VLIBCDBTEncode(dbt, *buffer, size);
    std::memcpy(*buffer, dbt->data, dbt->size);
    *size = dbt->size;
    return 0;
}
