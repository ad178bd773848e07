// The DB in front of the engine: db(3)'s operations with its results (0,
// 1 for not found, -1 with errno), and no exception past them.  A damaged
// page fails the operation with EINVAL and is logged with its number.
#include "bdb/bdb_engine.hpp"

#include <cerrno>
#include <new>
#include <unistd.h>

namespace vlibc::bdb {

namespace {

// The tree works on the bare descriptor number that open_tree passes it, while fd here owns that
// descriptor, so the two must live and die together. db.internal points back at the box, which is
// how every operation gets from the DB to its tree.
struct Box {
    DB db;
    std::unique_ptr<Tree> tree;
    UniqueFd fd;
};

Box *box_of(const DB *db) noexcept {
    return static_cast<Box *>(db->internal);
}

// Turns the engine's three exception types into -1 with errno set. Being noexcept, it ends the
// process on any other exception, so a new type thrown by the engine needs its own handler here.
template <typename F> int guarded(const char *op, F &&f) noexcept {
    try {
        return f();
    } catch (const Fault &fault) {
        log_fault(fault, op);
    } catch (const IoError &e) {
        errno = e.err;
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
    }
    return -1;
}

Bytes bytes_of(const DBT *d) noexcept {
    return Bytes(static_cast<const char *>(d->data), d->size);
}

// Null data is accepted with size 0, as an empty key or value. Larger sizes are refused because an
// item stores its sizes in 32 bits.
bool bad_dbt(const DBT *d) noexcept {
    return !d || (!d->data && d->size != 0) || d->size > 0xFFFFFFFFu;
}

int op_close(DB *db) {
    Box *box = box_of(db);
    int r = 0, err = 0;
    if (box->tree->writable()) {
        r = guarded("close", [&] {
            box->tree->flush();
            return 0;
        });
        // Kept now, because the close below may overwrite errno. When both fail, the flush's error
        // is the one reported.
        err = errno;
    }
    // Released whatever the flush gave: the descriptor is closed too.
    if (::close(box->fd.release()) != 0 && r == 0) {
        r = -1;
        err = errno;
    }
    // The DB is a member of the box, so db must not be used after this.
    delete box;
    if (r != 0)
        errno = err;
    return r;
}

int op_del(const DB *db, const DBT *key, unsigned flags) {
    Tree *t = tree_of(db);
    // The cursor names the record, so key is not looked at and may be null.
    if (flags == kCursor)
        return guarded("del", [&] { return t->del_cursor(); });
    if (flags != 0 || bad_dbt(key)) {
        errno = EINVAL;
        return -1;
    }
    return guarded("del", [&] { return t->del(bytes_of(key)); });
}

int op_get(const DB *db, const DBT *key, DBT *data, unsigned flags) {
    if (flags != 0 || bad_dbt(key) || !data) {
        errno = EINVAL;
        return -1;
    }
    return guarded("get", [&] { return tree_of(db)->get(bytes_of(key), data); });
}

int op_put(const DB *db, DBT *key, const DBT *data, unsigned flags) {
    if ((flags != 0 && flags != kNoOverwrite) || bad_dbt(key) || bad_dbt(data)) {
        errno = EINVAL;
        return -1;
    }
    return guarded("put", [&] { return tree_of(db)->put(bytes_of(key), bytes_of(data), flags); });
}

int op_seq(const DB *db, DBT *key, DBT *data, unsigned flags) {
    // Only kCursor reads key as input; the other flags just fill it in, so its old contents are
    // not checked.
    if (!key || !data ||
        (flags != kCursor && flags != kFirst && flags != kLast && flags != kNext &&
         flags != kPrev) ||
        (flags == kCursor && bad_dbt(key))) {
        errno = EINVAL;
        return -1;
    }
    return guarded("seq", [&] { return tree_of(db)->seq(key, data, flags); });
}

int op_sync(const DB *db, unsigned flags) {
    if (flags != 0) {
        errno = EINVAL;
        return -1;
    }
    Tree *t = tree_of(db);
    if (!t->writable())
        return 0;
    return guarded("sync", [&] {
        t->flush();
        return 0;
    });
}

int op_fd(const DB *db) {
    return box_of(db)->fd.get();
}

} // namespace

// Takes over both the tree and the descriptor; op_close gives them up. If the allocation throws,
// the by-value parameters still release them, and the caller sees std::bad_alloc.
DB *make_db(std::unique_ptr<Tree> tree, UniqueFd fd) {
    auto *box = new Box{};
    box->tree = std::move(tree);
    box->fd = std::move(fd);
    box->db.type = 0; // DB_BTREE
    box->db.close = op_close;
    box->db.del = op_del;
    box->db.get = op_get;
    box->db.put = op_put;
    box->db.seq = op_seq;
    box->db.sync = op_sync;
    box->db.internal = box;
    box->db.fd = op_fd;
    return &box->db;
}

Tree *tree_of(const DB *db) noexcept {
    return box_of(db)->tree.get();
}

// errno is set after logging, so that nothing the log call does can replace it.
void log_fault(const Fault &f, const char *op) noexcept {
    VLIBC_LOG(LOG_ERR, "db->%s: page %u: %s.", op, f.page, f.what);
    errno = EINVAL;
}

} // namespace vlibc::bdb
