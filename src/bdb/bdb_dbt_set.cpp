/*
 * Points a DBT at the caller's bytes without copying; they must outlive its use.
 */
#include <vexocore/bdb.h>

#include "internal/vlibc.hpp"

int VLIBCDBTSet(DBT *dbt, void *data, size_t size) {
    if (!dbt || !data) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    dbt->data = data;
    dbt->size = size;
    return 0;
}
