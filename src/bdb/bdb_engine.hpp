// The B-tree engine: reads and writes files of the 4.4BSD db(3) B-tree
// format in either byte order, behind a DB of db(3)'s shape.
//
// The file is untrusted input.  A page is checked the first time it is read
// (its number, type, bounds, every index entry and item inside it) and
// trusted afterwards, since the engine only ever writes well-formed pages.
// Overflow chains are checked as they are followed (every page in the file,
// of the overflow type, never visited twice, long enough for the size the
// reference claims), the descent is bounded in depth, and a walk along the
// leaf chain in the number of pages.  A check that fails raises a Fault with
// the page number; the operation that met it fails (errno EINVAL) and logs
// it, and the file is left as it is.
//
// Pages are cached whole: every page read stays in memory until close, so
// the cache holds at most the file, plus the pages made since.  Changed
// pages are written back by sync and close (meta page last) and then
// fsync'ed.  Space for pages that the file does not have yet is reserved in
// the file (fallocate) before an operation changes anything, so that a full
// file system fails the put that needs the space rather than the close.
#pragma once

#include <vexocore/bdb.h>

#include "internal/vlibc.hpp"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
// An open database, laid out as db(3)'s DB so that a caller that includes a
// db(3) header may call handle->db->get(handle->db, ...) as before.
struct __db {
    int type; // DB_BTREE (0)
    int (*close)(struct __db *);
    int (*del)(const struct __db *, const DBT *, unsigned int);
    int (*get)(const struct __db *, const DBT *, DBT *, unsigned int);
    int (*put)(const struct __db *, DBT *, const DBT *, unsigned int);
    int (*seq)(const struct __db *, DBT *, DBT *, unsigned int);
    int (*sync)(const struct __db *, unsigned int);
    void *internal;
    int (*fd)(const struct __db *);
};
}

namespace vlibc::bdb {

// db(3)'s operation flags.
inline constexpr unsigned kCursor = 1;
inline constexpr unsigned kFirst = 3;
inline constexpr unsigned kLast = 6;
inline constexpr unsigned kNext = 7;
inline constexpr unsigned kNoOverwrite = 8;
inline constexpr unsigned kPrev = 9;

// The open flags the engine accepts, as db(3) does (its three high bits are
// ignored).
inline constexpr unsigned kOpenFlags = O_RDONLY | O_RDWR | O_CREAT | O_EXCL | O_TRUNC | O_NONBLOCK |
                                       0x20000000u | 0x40000000u | 0x80000000u;

// The file format.
inline constexpr std::uint32_t kMagic = 0x053162;
inline constexpr std::uint32_t kVersion = 3;
inline constexpr std::uint32_t kMetaSize = 24; // magic, version, psize, free, nrecs, flags
inline constexpr std::uint32_t kHeader = 20;   // pgno, prevpg, nextpg, flags, lower, upper
inline constexpr std::uint32_t kMinPage = 512;
inline constexpr std::uint32_t kMaxPage = 65536;
inline constexpr std::uint32_t kRoot = 1;
inline constexpr std::uint32_t kInternal = 0x01;
inline constexpr std::uint32_t kLeaf = 0x02;
inline constexpr std::uint32_t kOverflow = 0x04;
inline constexpr std::uint32_t kTypeMask = 0x1f;
inline constexpr std::uint32_t kPreserve = 0x20;  // an internal page refers to this chain
inline constexpr std::uint8_t kBigData = 0x01;    // the data is on overflow pages
inline constexpr std::uint8_t kBigKey = 0x02;     // the key is on overflow pages
inline constexpr std::uint32_t kNoDups = 0x20;    // meta flags: no duplicate keys
inline constexpr std::uint32_t kRecnoTree = 0x80; // meta flags: a record-number tree
inline constexpr std::uint32_t kRef = 8;          // an overflow reference: page, size
inline constexpr unsigned kMaxDepth = 50;

// Item lengths are rounded up to 4 bytes.  64 bits: sizes read from a file
// may add up past 32.
inline constexpr std::uint64_t align4(std::uint64_t n) {
    return (n + 3) & ~std::uint64_t{3};
}

// A check of the file that failed: the page and what was wrong with it.
struct Fault {
    std::uint32_t page;
    const char *what;
};

// A read or write of the file that failed (errno).
struct IoError {
    int err;
};

// Bytes of a key or value, borrowed from a page or from a scratch buffer.
using Bytes = std::string_view;

// db(3)'s order of keys: bytes compared unsigned, a prefix first.  Eight
// bytes at a time, without a call: the keys are short.
inline int compare_keys(Bytes a, Bytes b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    const auto *x = reinterpret_cast<const unsigned char *>(a.data());
    const auto *y = reinterpret_cast<const unsigned char *>(b.data());
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t u, v;
        std::memcpy(&u, x + i, 8);
        std::memcpy(&v, y + i, 8);
        if (u != v) {
            if constexpr (std::endian::native == std::endian::little) {
                u = __builtin_bswap64(u);
                v = __builtin_bswap64(v);
            }
            return u < v ? -1 : 1;
        }
    }
    for (; i < n; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

class Tree {
  public:
    // An empty database in a new (or empty) file.
    Tree(int fd, bool writable, bool swap, std::uint32_t psize, bool dups);
    // The file's meta page, checked; false (with *why) when it is not a
    // B-tree file.  The root is checked by check_root().
    static bool read_meta(int fd, std::uint64_t size, bool writable, std::unique_ptr<Tree> *out,
                          const char **why);
    // Throws Fault when the root page is not a tree page.
    void check_root();

    int fd() const noexcept { return fd_; }
    bool writable() const noexcept { return writable_; }
    bool dups() const noexcept { return !nodups_; }
    bool swapped() const noexcept { return swap_; }
    std::uint32_t page_size() const noexcept { return psize_; }
    std::uint32_t pages() const noexcept { return count_; }

    // The operations, as db(3) defines them: 0 done, 1 not found (or, for
    // put with kNoOverwrite, present).  Throw Fault or IoError.
    int get(Bytes key, DBT *data);
    int put(Bytes key, Bytes data, unsigned flags);
    int del(Bytes key);
    int del_cursor();
    int seq(DBT *key, DBT *data, unsigned flags);
    // Writes the changed pages and the meta page, then fsync.
    void flush();

    // Checks every page of the tree (order and bounds of the keys, every
    // record's overflow pages, one depth for all leaves), the leaf chain
    // and the free list; throws the first Fault.
    void verify();
    // Calls take for every record of every leaf that the tree or the leaf
    // chain still reaches, passing over damaged pages and records.
    void salvage(const std::function<void(Bytes, Bytes)> &take);

  private:
    struct Page {
        std::unique_ptr<std::uint8_t[]> b;
        bool checked = false; // a well-formed tree or overflow page
        bool live = false;    // reached as part of the tree in this session
        bool dirty = false;
    };
    struct Step {
        std::uint32_t pg;
        std::uint32_t index;
    };
    struct Path {
        Step s[kMaxDepth + 1];
        unsigned depth = 0; // steps above the leaf
    };

    // The file's integers, in its byte order.
    std::uint32_t u32(const std::uint8_t *p) const noexcept {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return swap_ ? __builtin_bswap32(v) : v;
    }
    std::uint16_t u16(const std::uint8_t *p) const noexcept {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return swap_ ? __builtin_bswap16(v) : v;
    }
    void put32(std::uint8_t *p, std::uint32_t v) const noexcept {
        if (swap_)
            v = __builtin_bswap32(v);
        std::memcpy(p, &v, 4);
    }
    void put16(std::uint8_t *p, std::uint16_t v) const noexcept {
        if (swap_)
            v = __builtin_bswap16(v);
        std::memcpy(p, &v, 2);
    }

    // Page access.
    std::uint8_t *raw(std::uint32_t pg);       // read, not checked
    std::uint8_t *tree_page(std::uint32_t pg); // a checked leaf or internal page
    std::uint8_t *ovfl_page(std::uint32_t pg); // a checked overflow page
    void check_tree_page(std::uint32_t pg, const std::uint8_t *p) const;
    void dirty(std::uint32_t pg) noexcept { pages_[pg].dirty = true; }
    // The page, about to be changed: saved first while a change is guarded.
    std::uint8_t *edit(std::uint32_t pg);
    // A change of several pages either completes or leaves every page as it
    // was (an allocation that fails half way, a damaged page met late).
    void begin_change();
    void rollback() noexcept;
    std::uint32_t new_page();
    void free_page(std::uint32_t pg);
    void reserve(std::uint32_t n);
    void release_spares();

    // Page layout.
    std::uint32_t type(const std::uint8_t *p) const noexcept { return u32(p + 12) & kTypeMask; }
    std::uint32_t nitems(const std::uint8_t *p) const noexcept {
        return (u16(p + 16) - kHeader) / 2;
    }
    std::uint32_t off(const std::uint8_t *p, std::uint32_t i) const noexcept {
        return u16(p + kHeader + 2 * i);
    }
    // 64 KiB pages hold an upper bound of 65536 as 0, as db(3) writes it.
    std::uint32_t upper_of(const std::uint8_t *p) const noexcept {
        const std::uint32_t u = u16(p + 18);
        return u == 0 && psize_ == kMaxPage ? kMaxPage : u;
    }
    std::uint32_t next(const std::uint8_t *p) const noexcept { return u32(p + 8); }
    std::uint32_t prev(const std::uint8_t *p) const noexcept { return u32(p + 4); }
    std::uint32_t item_size(const std::uint8_t *p, std::uint32_t offset) const noexcept;
    bool fits(const std::uint8_t *p, std::uint32_t len) const noexcept;
    void insert_item(std::uint8_t *p, std::uint32_t index, const std::uint8_t *item,
                     std::uint32_t len) noexcept;
    // Room for an item of len bytes at index (the page has it); its bytes.
    std::uint8_t *insert_space(std::uint8_t *p, std::uint32_t index, std::uint32_t len) noexcept;
    void remove_item(std::uint8_t *p, std::uint32_t index) noexcept;
    void init_page(std::uint8_t *p, std::uint32_t pg, std::uint32_t flags, std::uint32_t prevpg,
                   std::uint32_t nextpg) noexcept;

    // Records.
    // A leaf's key: on the page, or read from its overflow pages.
    Bytes leaf_key(const std::uint8_t *p, std::uint32_t i, std::string &scratch) {
        const std::uint32_t o = off(p, i);
        if (p[o + 8] & kBigKey)
            return read_ovfl(p + o + 9, scratch);
        return Bytes(reinterpret_cast<const char *>(p + o + 9), u32(p + o));
    }
    Bytes leaf_data(const std::uint8_t *p, std::uint32_t i, std::string &scratch) {
        const std::uint32_t o = off(p, i);
        const std::uint8_t *bytes = p + o + 9 + u32(p + o);
        if (p[o + 8] & kBigData)
            return read_ovfl(bytes, scratch);
        return Bytes(reinterpret_cast<const char *>(bytes), u32(p + o + 4));
    }
    Bytes internal_key(const std::uint8_t *p, std::uint32_t i, std::string &scratch) {
        const std::uint32_t o = off(p, i);
        if (p[o + 8] & kBigKey)
            return read_ovfl(p + o + 9, scratch);
        return Bytes(reinterpret_cast<const char *>(p + o + 9), u32(p + o));
    }
    std::uint32_t child(const std::uint8_t *p, std::uint32_t i) const;
    Bytes read_ovfl(const std::uint8_t *ref, std::string &out);
    void check_chain(const std::uint8_t *ref, std::vector<std::uint32_t> *pages);
    std::uint32_t write_ovfl(Bytes bytes);
    std::uint32_t ovfl_pages(std::uint64_t size) const noexcept;

    // Search.
    enum class Bound { kLower, kUpper, kLeftmost, kRightmost };
    std::uint32_t descend_from(std::uint32_t pg, unsigned level, Bytes key, Bound b, Path *path);
    std::uint32_t leaf_bound(const std::uint8_t *p, Bytes key, Bound b);
    bool next_leaf(Path *path, std::uint32_t *pg);
    // Places *pg, *index on the first record >= key (or past the last
    // record); true when that record has the key.
    bool find_first(Bytes key, Path *path, std::uint32_t *pg, std::uint32_t *index);
    bool step(bool forward, std::uint32_t *pg, std::uint32_t *index);
    bool edge(bool last, std::uint32_t *pg, std::uint32_t *index);

    // Changes.
    struct Layout {
        bool big_key, big_data;
        std::uint32_t len;   // the leaf item's bytes
        std::uint32_t pages; // overflow pages
    };
    Layout layout(Bytes key, Bytes data) const noexcept;
    void write_leaf_item(std::uint8_t *p, Bytes key, Bytes data, const Layout &l);
    std::vector<std::uint8_t> make_leaf_item(Bytes key, Bytes data, const Layout &l);
    void insert_at(Path &path, unsigned level, std::uint32_t pg, std::uint32_t index,
                   const std::vector<std::uint8_t> &item);
    void split(Path &path, unsigned level, std::uint32_t pg, std::uint32_t index,
               const std::vector<std::uint8_t> &item);
    std::vector<std::uint8_t> separator(const std::uint8_t *left, const std::uint8_t *right,
                                        std::uint32_t rpg, bool leaf);
    void delete_record(Path &path, std::uint32_t pg, std::uint32_t index);
    void delete_page(Path &path, unsigned level, std::uint32_t pg);
    void preload_siblings(const Path &path, std::uint32_t leaf);
    void chains_of(const std::uint8_t *p, std::uint32_t index, std::vector<std::uint32_t> *chain);
    void before_change();
    void verify_subtree(std::uint32_t pg, unsigned depth, const std::string *low,
                        const std::string *high, std::vector<std::uint32_t> *leaves,
                        int *leaf_depth);

    // The cursor's record and its key, kept so that it can be found again
    // after the tree has changed.
    struct Cursor {
        bool set = false;
        bool moved = false; // the tree changed since: find it by key and rank
        std::uint32_t pg = 0, index = 0;
        std::string key;
        std::uint64_t rank = 0;   // records of the same key before it
        std::uint64_t budget = 0; // leaf-chain steps left to this walk
    };
    bool refind(std::uint32_t *pg, std::uint32_t *index, bool *exact);
    int deliver(std::uint32_t pg, std::uint32_t index, DBT *key, DBT *data);

    int fd_;
    bool writable_;
    bool swap_;
    bool nodups_;
    std::uint32_t psize_;
    std::uint32_t free_ = 0;     // head of the free list
    std::uint32_t nrecs_ = 0;    // kept as read
    std::uint32_t file_pages_;   // whole pages in the file when opened
    std::uint32_t count_;        // pages that exist (file and new)
    std::uint64_t reserved_ = 0; // bytes of the file reserved for new pages
    bool meta_dirty_ = false;
    bool changed_ = false;
    std::vector<Page> pages_;
    struct Saved {
        std::uint32_t pg;
        std::unique_ptr<std::uint8_t[]> b;
        bool dirty, live, checked;
    };
    bool guarding_ = false;
    std::vector<Saved> undo_;
    std::uint32_t undo_count_ = 0, undo_free_ = 0;
    bool undo_meta_dirty_ = false;
    std::vector<std::uint32_t> undo_spares_;
    std::vector<std::uint32_t> spares_; // taken from the free list for this change
    std::vector<std::uint32_t> visit_;  // overflow pages seen by the chain being read
    std::uint32_t visit_stamp_ = 0;
    std::vector<bool> seen_; // pages met by verify and salvage
    Cursor cursor_;
    std::string rkey_, rdata_, scratch_a_, scratch_b_;
};

// Opening a file by path, with the hardening rules of every writer.
enum class OpenResult {
    kOpened,
    kInvalid, // not a B-tree file (*why); removed when remove_invalid
    kFailed,  // errno
};
OpenResult open_tree(const char *path, int flags, bool dups, bool remove_invalid, DB **out,
                     const char **why, bool *removed);

// The DB in front of a tree; takes the tree and its descriptor.
DB *make_db(std::unique_ptr<Tree> tree, UniqueFd fd);
Tree *tree_of(const DB *db) noexcept;

// Logs a fault met by an operation of source and sets errno to EINVAL.
void log_fault(const Fault &f, const char *source) noexcept;

} // namespace vlibc::bdb
