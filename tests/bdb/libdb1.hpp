// The db(3) interface of the 4.4BSD database library (Berkeley DB 1.85, as
// Debian's libdb1-compat ships it in /lib/libdb.so.2), declared here from its
// documented interface because the package has no header.  The tests' oracle
// and the benchmarks' peer; the library has its own engine.  Only what they
// use: dbopen with the B-tree method, the DB handle's operations and flags.
//
// BTREEINFO.flags is an unsigned long in the real library: declared narrower,
// every later field moves by four bytes on a 64-bit host and dbopen refuses
// any options passed.
#pragma once

#include <vexocore/bdb.h> // DBT and the incomplete struct __db

#include <cstddef>
#include <fcntl.h>

extern "C" {

typedef enum { DB_BTREE, DB_HASH, DB_RECNO } DBTYPE;

// The operations of an open database, in the library's field order.
struct __db {
    DBTYPE type;
    int (*close)(struct __db *);
    int (*del)(const struct __db *, const DBT *, unsigned int);
    int (*get)(const struct __db *, const DBT *, DBT *, unsigned int);
    int (*put)(const struct __db *, DBT *, const DBT *, unsigned int);
    int (*seq)(const struct __db *, DBT *, DBT *, unsigned int);
    int (*sync)(const struct __db *, unsigned int);
    void *internal;
    int (*fd)(const struct __db *);
};

typedef struct {
    unsigned long flags;
    unsigned int cachesize;
    int maxkeypage;
    int minkeypage;
    unsigned int psize;
    int (*compare)(const DBT *, const DBT *);
    size_t (*prefix)(const DBT *, const DBT *);
    int lorder;
} BTREEINFO;

DB *dbopen(const char *file, int flags, int mode, DBTYPE type, const void *openinfo);

} // extern "C"

namespace libdb1 {

inline constexpr unsigned long kDup = 0x01; // BTREEINFO.flags: duplicate keys allowed

// Flags of del, put and seq.
inline constexpr unsigned int kCursor = 1;
inline constexpr unsigned int kFirst = 3;
inline constexpr unsigned int kLast = 6;
inline constexpr unsigned int kNext = 7;
inline constexpr unsigned int kPrev = 9;
inline constexpr unsigned int kNoOverwrite = 8;

// The open flags dbopen accepts; any other bit gives EINVAL.  The three high
// bits are the library's own and ignored by it.
inline constexpr unsigned int kOpenFlags = O_RDONLY | O_RDWR | O_CREAT | O_EXCL | O_TRUNC |
                                           O_NONBLOCK | 0x20000000u | 0x40000000u | 0x80000000u;

} // namespace libdb1
