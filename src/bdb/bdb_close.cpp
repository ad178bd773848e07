#include <vexocore/bdb.h>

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
        const int fd = db->fd(db);
        errno = 0;
        if (db->close(db) != 0) {
            const int err = errno;
            // A close that cannot write the cached pages returns before it
            // releases anything: the descriptor at least is not kept open.
            // The db library's memory for the handle stays allocated.
            if (fd >= 0)
                ::close(fd);
            VLIBC_LOG(LOG_ERR, "errno=%d/%m, db->close failed.", err);
            int code = err == EROFS ? ERR_READ_ONLY_FS
                                    : vlibc::bdb::errno_code(err, true, ERR_WRITE_FAILED);
            // Every failed close leaves a code: the cached pages may not have
            // reached the file, and the result cannot say so.
            errno = err;
            VLIBC_ERR(code);
        }
        handle->db = nullptr;
    }
    std::free(handle);
    return 0;
}
