/*
 * Stores a list under its upper-cased key: the list is packed into a record of offsets, the record
 * is written, and both temporary buffers are freed on return. The list itself is left unchanged.
 */
#include <vexocore/bdb.h>
#include <vexocore/list.h>

#include "internal/vlibc.hpp"
#include "list/list_impl.hpp"

int VLIBCListDBSet1(BdbHandle *handle, const char *key, const SzList *list, int prefix) {
    if (!handle || !key || !list) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    std::size_t keyLength = 0;
    vlibc::UniqueMalloc<char> dbKey(
        vlibc::list::db_key(key, prefix != 0, &keyLength, VLIBC_SOURCE));
    if (!dbKey)
        return -1;
    // The size has to be nSize exactly, since the packer refuses any other.
    vlibc::UniqueMalloc<void> packed(VLIBCListDBPack(list, list->nSize));
    if (!packed)
        return -1;
    return VLIBCBdbSet(handle, dbKey.get(), keyLength, packed.get(),
                       static_cast<size_t>(list->nSize)) == 0
               ? 0
               : -1;
}

int VLIBCListDBSet(BdbHandle *handle, const char *key, const SzList *list) {
    return VLIBCListDBSet1(handle, key, list, 1);
}
