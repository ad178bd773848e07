#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

BdbHandle *VLIBCBdbOpenKeep(const char *path, int flags, int duplicates) {
    return vlibc::bdb::open_handle(path, flags, duplicates, false, VLIBC_SOURCE);
}
