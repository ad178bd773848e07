#include <vexocore/bdb.h>

#include "bdb/bdb_impl.hpp"
#include "internal/vlibc.hpp"

#include <cerrno>
#include <fcntl.h>

namespace {

struct Closer {
    DB *db = nullptr;
    ~Closer() {
        if (db)
            db->close(db);
    }
};

} // namespace

int VLIBCBdbSalvage(const char *path, const char *newPath) {
    if (!path || !*path || !newPath || !*newPath) {
        VLIBC_ERR(ERR_BAD_PARAMETERS);
        return -1;
    }
    namespace b = vlibc::bdb;
    Closer from, to;
    const char *why = "";
    bool removed = false;
    switch (b::open_tree(path, O_RDONLY, false, false, &from.db, &why, &removed)) {
    case b::OpenResult::kInvalid:
        errno = EINVAL;
        VLIBC_ERR(ERR_BDB_FORMAT);
        return -1;
    case b::OpenResult::kFailed:
        VLIBC_ERR(b::open_errno_code(errno));
        return -1;
    case b::OpenResult::kOpened:
        break;
    }
    b::Tree *source = b::tree_of(from.db);
    if (b::open_tree(newPath, O_RDWR | O_CREAT | O_EXCL, source->dups(), false, &to.db, &why,
                     &removed) != b::OpenResult::kOpened) {
        VLIBC_ERR(errno == EEXIST ? ERR_OPEN_FAILED : b::open_errno_code(errno));
        return -1;
    }
    b::Tree *target = b::tree_of(to.db);
    long count = 0;
    try {
        source->salvage([&](b::Bytes key, b::Bytes value) {
            target->put(key, value, 0);
            ++count;
        });
    } catch (const b::IoError &e) {
        errno = e.err;
        VLIBC_ERR(b::errno_code(e.err, true, ERR_WRITE_FAILED));
        return -1;
    } catch (const b::Fault &) {
        errno = EINVAL;
        VLIBC_ERR(ERR_WRITE_FAILED);
        return -1;
    } catch (const std::bad_alloc &) {
        VLIBC_ERR(ERR_OUT_OF_MEMORY);
        return -1;
    }
    DB *db = to.db;
    to.db = nullptr;
    if (db->close(db) != 0) {
        VLIBC_ERR(b::errno_code(errno, true, ERR_WRITE_FAILED));
        return -1;
    }
    return count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(count);
}
