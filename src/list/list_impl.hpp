// Private helpers of the string-list family: the block geometry and the
// pieces that several list functions share.
#pragma once

#include <vexocore/list.h>
#include <vexocore/unicode.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vlibc::list {

// The sort modes that fMode holds.  A mode asked of VLIBCSzListSortItems is
// read by its bits: kByteOrder's bit sorts in byte order, else kCaseless's
// bit sorts without regard to case.
inline constexpr int kUnsorted = 0;
inline constexpr int kByteOrder = 1; // ascending, by strcmp
inline constexpr int kCaseless = 16; // ascending, by VLIBCUnicodeUTF8StrCaseCmp

// Bytes before the item-pointer array: nFree of an empty list is nSize minus
// this.
inline constexpr int kHeader = static_cast<int>(offsetof(SzList, pszItem));
inline constexpr int kSlot = static_cast<int>(sizeof(char *));

// The item-pointer array, which runs past the single slot the record
// declares; addressed from the block so that no bound applies.
inline char **slots(SzList *l) noexcept {
    return reinterpret_cast<char **>(reinterpret_cast<char *>(l) + kHeader);
}
inline char *const *slots(const SzList *l) noexcept {
    return reinterpret_cast<char *const *>(reinterpret_cast<const char *>(l) + kHeader);
}

// Lays out an empty list header over a block of size bytes.
void init(SzList *l, int size) noexcept;

// A compacted copy of l in a block of twice its size; l itself is kept (the
// caller frees it once nothing it holds is needed any more).  Null when the
// block cannot be allocated or would exceed the int size field.  Sets no
// error.
SzList *expand_keep(const SzList *l) noexcept;

// The same compacted copy in a block of size bytes (at least what the
// items take).  Null when it cannot be allocated; sets no error.
SzList *expand_to(const SzList *l, int size) noexcept;

// Makes room in *handle, in one growth, for pushes that take bytes (their
// strings with NULs, and their slots), the first of them an empty string when
// first_empty is set.  The list ends as those pushes, each doubling the
// block while it lacks room, would leave it before storing their strings:
// the same size and the same compacted layout, for one allocation and one
// copy of the items.  False, with the list untouched and no error set, when
// that one growth cannot be had; the pushes then grow the list themselves.
bool grow_once(SzList **handle, std::int64_t bytes, bool first_empty) noexcept;

// Bytes that storing a string of length len takes beyond len + 1.  The
// block's last byte is the shared empty string, and the first string stored
// ends on it; an empty string stored first would be that very byte and so
// read as a blank slot, so it goes one byte lower.
inline int extra_for(const SzList *l, std::size_t len) noexcept {
    return len == 0 && l->EndofFree == reinterpret_cast<const char *>(l) + l->nSize;
}

// Copies the string s of length len, its NUL included, to d.  A string
// shorter than 16 bytes, as list items mostly are, goes in one 16-byte move
// that ends at its NUL instead of a call of memcpy.  The move also writes up
// to 15 bytes below d, which must be free (d_floor is the lowest of them),
// and reads as many below s, which must lie in s's own block (s_floor, its
// start; null when unknown).
inline void copy_down(char *d, const char *s, std::size_t len, const char *d_floor,
                      const char *s_floor) noexcept {
    constexpr std::size_t kMove = 16;
    if (s_floor && len < kMove && static_cast<std::size_t>(d - d_floor) >= kMove - 1 - len &&
        static_cast<std::size_t>(s - s_floor) >= kMove - 1 - len) {
        std::memcpy(d - (kMove - 1 - len), s - (kMove - 1 - len), kMove);
        return;
    }
    std::memcpy(d, s, len + 1);
}

// Copies s (of length len, lying in the block from, or anywhere when from
// is null) below EndofFree, as an insertion stores a string, and returns the
// copy; the caller has made sure of the room for it and for the slots up to
// the one of index slot, and accounts for them in nFree.  The bytes taken
// are len + 1 + extra_for(l, len).
inline char *store(SzList *l, const char *s, std::size_t len, int slot,
                   const void *from = nullptr) noexcept {
    l->EndofFree -= len + 1 + static_cast<std::size_t>(extra_for(l, len));
    copy_down(l->EndofFree, s, len, reinterpret_cast<const char *>(slots(l) + slot + 1),
              static_cast<const char *>(from));
    return l->EndofFree;
}

// ---- The set operations (union, intersection, difference) ----------------

inline bool is_blank(const SzList *l, const char *s) noexcept {
    return s == l->pszEmpty;
}

// Compares a with b in sort mode m: -1, 0 or 1, or -2 when the comparison
// fails or m is no sort mode.
inline int compare(int m, const char *a, const char *b) noexcept {
    if (m == kByteOrder) {
        const int c = std::strcmp(a, b);
        return (c > 0) - (c < 0);
    }
    if (m == kCaseless)
        return VLIBCUnicodeUTF8StrCaseCmp(a, b);
    return -2;
}

// Stands in a merge's branch on equal items to keep it a branch.  Left to
// itself the compiler turns "if (equal) ++j" into arithmetic on the
// comparison's result, so that the next comparison waits for this one to
// finish instead of starting on the branch's prediction: a third slower
// walk.  An empty asm is a side effect that no branch can be folded around.
inline void keep_branch() noexcept {
    asm("");
}

// Finds s in x with the search of sort mode m (halving when x is sorted in
// m, a scan when x is unsorted): its index, -1 when it is not there, or -2
// when m is no sort mode.
inline int find(int m, const SzList *x, const char *s) noexcept {
    if (m == kByteOrder)
        return VLIBCSzListFind(x, s);
    if (m == kCaseless)
        return VLIBCSzListCaseFind(x, s);
    return -2;
}

// Whether some item of x equals s by strcmp (blank slots skipped).
inline bool holds_exact(const SzList *x, const char *s, int n) noexcept {
    char *const *p = slots(x);
    for (int i = 0; i < n; ++i)
        if (!is_blank(x, p[i]) && std::strcmp(p[i], s) == 0)
            return true;
    return false;
}

// Removes items in one pass instead of one at a time: the items offered
// with keep() in index order from 0 are kept or dropped, and close() moves
// up the items not yet offered and fixes nItem and nFree.  The list is
// consistent again after close(), which the destructor calls.
class Compactor {
  public:
    explicit Compactor(SzList *l) noexcept : l_(l) {}
    ~Compactor() { close(); }
    Compactor(const Compactor &) = delete;
    Compactor &operator=(const Compactor &) = delete;

    void keep(bool yes) noexcept {
        char **p = slots(l_);
        if (yes)
            p[out_++] = p[in_];
        ++in_;
    }
    int offered() const noexcept { return in_; }
    void close() noexcept {
        if (!l_)
            return;
        char **p = slots(l_);
        const int dropped = in_ - out_;
        if (dropped) {
            for (int i = in_; i < l_->nItem; ++i)
                p[i - dropped] = p[i];
            l_->nItem -= dropped;
            l_->nFree += dropped * kSlot;
        }
        l_ = nullptr;
    }

  private:
    SzList *l_;
    int in_ = 0, out_ = 0;
};

// The result list R of a set operation: the first list itself (in place) or
// a new list, which is freed again when the operation fails.
class Result {
  public:
    // handle holds the first list; in new-list mode R is allocated with size
    // bytes.
    Result(SzList **handle, bool fresh, int size) noexcept : fresh_(fresh) {
        if (fresh) {
            own_ = VLIBCSzListAlloc(size);
            handle_ = &own_;
        } else {
            VLIBCSzListClean(*handle);
            handle_ = handle;
        }
    }
    ~Result() {
        if (fresh_)
            VLIBCSzListFree(own_);
    }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;

    bool fresh() const noexcept { return fresh_; }
    SzList *get() const noexcept { return *handle_; }
    // Where R is kept (the caller's handle in place), for a growth that
    // moves it.
    SzList **handle() const noexcept { return handle_; }
    // VLIBCSzListPush, with the common case (an unsorted R with the room)
    // done here: the merges push every item of their result.
    bool push(const char *s) noexcept {
        SzList *l = *handle_;
        if (l->fMode == 0) {
            const std::size_t len = std::strlen(s);
            const int extra = extra_for(l, len);
            const std::size_t need = len + 1 + static_cast<std::size_t>(extra + kSlot);
            if (need <= static_cast<std::size_t>(l->nFree)) {
                slots(l)[l->nItem] = store(l, s, len, l->nItem);
                ++l->nItem;
                l->nFree -= static_cast<int>(need);
                return true;
            }
        }
        return VLIBCSzListPush(handle_, s) >= 0;
    }
    // Hands R to the caller.
    SzList *release() noexcept {
        SzList *r = *handle_;
        own_ = nullptr;
        return r;
    }

  private:
    bool fresh_;
    SzList *own_ = nullptr;
    SzList **handle_;
};

// Bytes of a list in use: header, slots and strings.
inline int in_use(const SzList *l) noexcept {
    return l->nSize - l->nFree;
}

// The result mode that asks for a new list.
inline constexpr int kNewList = 0x1000;

// A pass of intersection or difference over A (in place) and B into R,
// chosen by the two lists' sort modes ma and mb.
using FilterPass = bool (*)(SzList *a, const SzList *b, int ma, int mb, Result &r);

// The frame that intersection and difference share: the argument checks,
// R in the result mode asked, the pass, and R marked sorted in A's mode when
// both lists are sorted.  Failures are recorded for source.  R, or null.
SzList *filter(SzList *a, const SzList *b, int mode, FilterPass pass, const char *source) noexcept;

} // namespace vlibc::list

namespace vlibc::list {

// The packed form of a list (a database record): the block with every
// pointer an offset from its start, in 32-bit fields of the machine's byte
// order, whatever the host's pointer size.
inline constexpr int kPackedHeader = 24; // nSize, nItem, nFree, fMode, EndofFree, pszEmpty
inline constexpr int kPackedSlot = 4;

// Why a record is not a packed list, or null when it is one: nSize is the
// record's length, fMode 0, 1 or 16, the offsets array ends at or below
// EndofFree, EndofFree and every item offset lie in the string storage, the
// empty-string offset is the last byte and that byte is 0 (so every string
// ends inside the record).
const char *packed_fault(const unsigned char *record, std::size_t length) noexcept;

// The database key of a list: the key upper-cased, behind a '#' when prefix
// is set, with its NUL counted in *length.  Null when upper-casing fails (its
// code stands) or with ERR_OUT_OF_MEMORY recorded for source.  Free it.
char *db_key(const char *key, bool prefix, std::size_t *length, const char *source) noexcept;

} // namespace vlibc::list
