#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

BdbHandle *VLIBCBdbOpen(const char *path, int flags, int duplicates) {
    return vlibc::bdb::open_handle(path, flags, duplicates, true, VLIBC_SOURCE);
}
