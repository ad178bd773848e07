#include <vexocore/bdb.h>

#include "bdb/bdb_engine.hpp"
#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

#include <cerrno>
#include <cstdlib>

int VLIBCBdbClose(BdbHandle *handle) {
    if (!handle) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    if (handle->db) {
        DB *db = handle->db;
        handle->db = nullptr;
        errno = 0;
        // The engine releases the database and its descriptor whatever the
        // write of its pages gives.
        if (db->close(db) != 0) {
            const int err = errno;
            VLIBC_LOG(LOG_ERR, "errno=%d/%m, db->close failed.", err);
            int code = err == EROFS ? ERR_READ_ONLY_FS
                                    : vlibc::bdb::errno_code(err, true, ERR_WRITE_FAILED);
            // Every failed close leaves a code: the changed pages may not have
            // reached the file, and the result cannot say so.
            errno = err;
            VLIBC_ERR(code);
        }
    }
    std::free(handle);
    return 0;
}
