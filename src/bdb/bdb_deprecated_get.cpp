#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

int VLIBCBdbDeprecatedGet(BdbHandle *handle) {
    if (!handle) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    int v;
    if (!vlibc::bdb::marker_int(handle, vlibc::bdb::kDeprecatedKey,
                                vlibc::bdb::kDeprecatedKeyLength, &v, VLIBC_SOURCE))
        return -1;
    return v;
}
