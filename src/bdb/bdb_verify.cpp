#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

int VLIBCBdbVerify(const char *path, char *fault, size_t faultSize) {
    if (!path || !*path || !fault || faultSize == 0) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    fault[0] = '\0';
    DB *db = nullptr;
    const char *why = "";
    bool removed = false;
    switch (vlibc::bdb::open_tree(path, O_RDONLY, false, false, &db, &why, &removed)) {
    case vlibc::bdb::OpenResult::kInvalid:
        std::snprintf(fault, faultSize, "not a database file: %s", why);
        return 1;
    case vlibc::bdb::OpenResult::kFailed:
        VLIBC_ERR(vlibc::bdb::open_errno_code(errno));
        return -1;
    case vlibc::bdb::OpenResult::kOpened:
        break;
    }
    int r = 0;
    try {
        vlibc::bdb::tree_of(db)->verify();
    } catch (const vlibc::bdb::Fault &f) {
        std::snprintf(fault, faultSize, "page %u: %s", f.page, f.what);
        r = 1;
    } catch (const vlibc::bdb::IoError &e) {
        errno = e.err;
        VLIBC_ERR(vlibc::bdb::errno_code(e.err, false, ERR_READ_FAILED));
        r = -1;
    } catch (const std::bad_alloc &) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        r = -1;
    }
    const int err = errno;
    db->close(db);
    errno = err;
    return r;
}
