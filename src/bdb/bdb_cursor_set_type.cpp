/*
 * Chooses the step that the next VLIBCBdbCursorGet takes; the database itself is not touched here.
 */
#include <vexocore/bdb.h>

#include "internal/vlibc.hpp"

int VLIBCBdbCursorSetType(BdbHandle *handle, int type) {
    if (!handle || type < BDB_CURSOR_SET || type > BDB_CURSOR_PREV) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    handle->cursorType = type;
    return 0;
}
