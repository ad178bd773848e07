#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

#include <cstring>

int VLIBCDBTEncode(const DBT *dbt, void *out, size_t *size) {
    if (VLIBC_ARG_FAILS(nullptr != out, "((void *)0) != ppData") ||
        VLIBC_ARG_FAILS(nullptr != size, "NULL != pcbData") ||
        VLIBC_ARG_FAILS(nullptr != dbt && (dbt->data || dbt->size == 0), "((void *)0) != pDbt"))
        return -1;
    if (*size < dbt->size) {
        VLIBC_LOG(LOG_ERR, "iLen is not enough!!");
        return -1;
    }
    const vlibc::bdb::Machine &m = vlibc::bdb::machine();
    if (!m.ok) {
        VLIBC_ERR(ERR_UNKNOWN);
        return -1;
    }
    // The whole capacity ends up cleared past the result.
    std::memset(static_cast<unsigned char *>(out) + dbt->size, 0, *size - dbt->size);
    vlibc::bdb::transform(m, static_cast<const unsigned char *>(dbt->data),
                          static_cast<unsigned char *>(out), dbt->size);
    *size = dbt->size;
    return 0;
}
