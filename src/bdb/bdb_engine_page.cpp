// The engine's pages: the cache, the checks of a page read from the file,
// the free list, and writing changed pages back.
#include "bdb/bdb_engine.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vlibc::bdb {

// Builds a new, empty database in memory: nothing is read, and file_pages_ stays 0 because the
// file has no pages yet. read_meta also starts from this and then replaces the pages and counters
// with those of the file.
Tree::Tree(int fd, bool writable, bool swap, std::uint32_t psize, bool dups)
    : fd_(fd), writable_(writable), swap_(swap), nodups_(!dups), psize_(psize), file_pages_(0),
      count_(2), pages_(2) {
    // The meta page and an empty root leaf, written at the first sync or
    // close, as db(3) does with a new file.
    for (std::uint32_t pg = 0; pg < 2; ++pg) {
        pages_[pg].b = std::make_unique<std::uint8_t[]>(psize_);
        pages_[pg].checked = pages_[pg].live = true;
        dirty(pg);
    }
    init_page(pages_[kRoot].b.get(), kRoot, kLeaf, 0, 0);
    meta_dirty_ = changed_ = true;
}

// Gives false with *why for a file that is not a usable B-tree, and throws only when the read
// itself fails. The root page is not read here; check_root does that.
bool Tree::read_meta(int fd, std::uint64_t size, bool writable, std::unique_ptr<Tree> *out,
                     const char **why) {
    std::uint8_t m[kMetaSize];
    ssize_t n = ::pread(fd, m, sizeof m, 0);
    if (n < 0)
        throw IoError{errno};
    if (n != static_cast<ssize_t>(sizeof m)) {
        *why = "shorter than a meta page";
        return false;
    }
    std::uint32_t w[6];
    std::memcpy(w, m, sizeof w);
    bool swap = false;
    // A file from a machine of the other byte order shows its magic number reversed. All six words
    // are then swapped, and the tree remembers it in swap_.
    if (w[0] != kMagic) {
        swap = true;
        for (auto &x : w)
            x = __builtin_bswap32(x);
    }
    if (w[0] != kMagic) {
        *why = "no B-tree magic number";
        return false;
    }
    if (w[1] != kVersion) {
        *why = "not version 3";
        return false;
    }
    const std::uint32_t psize = w[2];
    if (psize < kMinPage || psize > kMaxPage || (psize & 1) != 0) {
        *why = "a page size out of range";
        return false;
    }
    // Of the meta flags only kNoDups gets through: the first test refuses unknown bits, the second
    // kRecnoTree.
    if ((w[5] & ~(kNoDups | kRecnoTree)) != 0 || (w[5] & kRecnoTree) != 0) {
        *why = "meta flags of another kind of file";
        return false;
    }
    // Rounds down, so a partial page at the end is not counted: 10000 bytes with 4096-byte pages
    // give 2 pages.
    const std::uint64_t pages = size / psize;
    if (pages < 2) {
        *why = "no root page";
        return false;
    }
    if (pages > 0xFFFFFFFFu) {
        *why = "more pages than page numbers";
        return false;
    }
    // 0 is the empty list, so it passes; the root can never be free.
    if (w[3] == kRoot || w[3] >= pages) {
        *why = "a free list outside the file";
        return false;
    }
    auto t = std::make_unique<Tree>(fd, writable, swap, psize, (w[5] & kNoDups) == 0);
    // The constructor's fresh meta page and root must go, or they would hide those in the file.
    // The slots start without buffers, and raw fills each one at its first use.
    t->pages_.clear();
    t->pages_.resize(static_cast<std::size_t>(pages));
    t->meta_dirty_ = t->changed_ = false;
    t->file_pages_ = t->count_ = static_cast<std::uint32_t>(pages);
    t->reserved_ = pages * psize;
    t->free_ = w[3];
    t->nrecs_ = w[4];
    *out = std::move(t);
    return true;
}

// Reads and checks the root at opening time, so that a damaged one is found by open_tree and not
// by the first operation.
void Tree::check_root() {
    pages_[kRoot].live = true;
    tree_page(kRoot);
}

// Loads a page at its first use and keeps it from then on. Only the page number and the length are
// checked; the contents are left to tree_page and ovfl_page. A failed read leaves the slot empty,
// so a later call reads again.
std::uint8_t *Tree::raw(std::uint32_t pg) {
    if (pg >= count_)
        throw Fault{pg, "page number beyond the end of the file"};
    Page &page = pages_[pg];
    if (!page.b) {
        auto b = std::make_unique<std::uint8_t[]>(psize_);
        const off_t at = static_cast<off_t>(pg) * psize_;
        std::size_t got = 0;
        while (got < psize_) {
            ssize_t n = ::pread(fd_, b.get() + got, psize_ - got, at + static_cast<off_t>(got));
            if (n < 0)
                throw IoError{errno};
            if (n == 0)
                throw Fault{pg, "page cut short by the end of the file"};
            got += static_cast<std::size_t>(n);
        }
        page.b = std::move(b);
    }
    return page.b.get();
}

// The item functions use offsets and sizes from the page without bounds checks of their own, so
// all of them must be proved here. The index tells the number of items: a lower bound of kHeader +
// 6 means 3 entries of two bytes.
void Tree::check_tree_page(std::uint32_t pg, const std::uint8_t *p) const {
    if (u32(p) != pg)
        throw Fault{pg, "page holds another page number"};
    const std::uint32_t t = u32(p + 12) & kTypeMask;
    if (t != kLeaf && t != kInternal)
        throw Fault{pg, "not a leaf or internal page"};
    const std::uint32_t lower = u16(p + 16), upper = upper_of(p);
    if (lower < kHeader || (lower & 1) != 0 || lower > upper || upper > psize_)
        throw Fault{pg, "free-space bounds out of the page"};
    const std::uint32_t n = (lower - kHeader) / 2;
    if (t == kInternal && n == 0)
        throw Fault{pg, "internal page without entries"};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // An item starts with 9 fixed bytes: the key size, the data size or child page, and the
        // flags. They must lie within the page before any of them is read.
        const std::uint32_t o = off(p, i);
        if (o < upper || o + 9 > psize_)
            throw Fault{pg, "index entry outside the item area"};
        const std::uint32_t ks = u32(p + o);
        const std::uint8_t fl = p[o + 8];
        std::uint64_t len;
        if (t == kLeaf) {
            const std::uint32_t ds = u32(p + o + 4);
            if (((fl & kBigKey) && ks != kRef) || ((fl & kBigData) && ds != kRef))
                throw Fault{pg, "overflow reference of the wrong size"};
            // Summed in 64 bits: a key size of 0xFFFFFFFF plus 9 would wrap to 8 in 32 bits and
            // pass the test below.
            len = std::uint64_t{9} + ks + ds;
        } else {
            if ((fl & kBigKey) && ks != kRef)
                throw Fault{pg, "overflow reference of the wrong size"};
            len = std::uint64_t{9} + ks;
        }
        if (o + align4(len) > psize_)
            throw Fault{pg, "item runs past the end of the page"};
        spans[i] = {o, static_cast<std::uint32_t>(o + align4(len))};
    }
    // Items may not share bytes: a change moves them as separate blocks.
    std::sort(spans.begin(), spans.end());
    // Once sorted by start, it is enough to compare neighbours: items at 100 to 112 and 108 to 120
    // fail, since 108 is below 112. Two index entries for one item fail the same way.
    for (std::uint32_t i = 1; i < n; ++i)
        if (spans[i].first < spans[i - 1].second)
            throw Fault{pg, "items overlap"};
}

// The full check runs once for each loaded page, and again after new_page has reused it. Marking
// the page live lets reserve notice a free list that leads into the tree.
std::uint8_t *Tree::tree_page(std::uint32_t pg) {
    if (pg == 0)
        throw Fault{pg, "the meta page used as a tree page"};
    std::uint8_t *p = raw(pg);
    Page &page = pages_[pg];
    if (!page.checked) {
        check_tree_page(pg, p);
        page.checked = true;
    }
    page.live = true;
    return p;
}

// Checked at every call: the checked flag stands for a tree page only and says nothing about an
// overflow page.
std::uint8_t *Tree::ovfl_page(std::uint32_t pg) {
    if (pg < 2)
        throw Fault{pg, "overflow chain reaches the meta or root page"};
    std::uint8_t *p = raw(pg);
    if (u32(p) != pg)
        throw Fault{pg, "page holds another page number"};
    if ((u32(p + 12) & kTypeMask) != kOverflow)
        throw Fault{pg, "overflow chain reaches a page of another type"};
    pages_[pg].live = true;
    return p;
}

// Must come before a page's bytes or flags are changed, since it saves both for rollback. The page
// has to be loaded already. Pages from undo_count_ on are not saved, because rollback drops them
// whole.
std::uint8_t *Tree::edit(std::uint32_t pg) {
    Page &page = pages_[pg];
    if (guarding_ && pg < undo_count_) {
        bool saved = false;
        for (const Saved &u : undo_)
            saved |= u.pg == pg;
        if (!saved) {
            auto copy = std::make_unique<std::uint8_t[]>(psize_);
            std::memcpy(copy.get(), page.b.get(), psize_);
            undo_.push_back({pg, std::move(copy), page.dirty, page.live, page.checked});
        }
    }
    page.dirty = true;
    return page.b.get();
}

// The live marks that reserve sets are not saved here. Pages it took after this call would still
// count as in use once a rollback had put them back on the free list.
void Tree::begin_change() {
    undo_.clear();
    undo_spares_ = spares_;
    undo_count_ = count_;
    undo_free_ = free_;
    undo_meta_dirty_ = meta_dirty_;
    guarding_ = true;
}

// Needs no memory, so it cannot fail: saved bytes go back into the existing buffers, pages_ only
// shrinks, and the spares are swapped.
void Tree::rollback() noexcept {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
        Page &page = pages_[it->pg];
        std::memcpy(page.b.get(), it->b.get(), psize_);
        page.dirty = it->dirty;
        page.live = it->live;
        page.checked = it->checked;
    }
    undo_.clear();
    pages_.resize(undo_count_);
    count_ = undo_count_;
    free_ = undo_free_;
    meta_dirty_ = undo_meta_dirty_;
    spares_.swap(undo_spares_);
    guarding_ = false;
}

void Tree::init_page(std::uint8_t *p, std::uint32_t pg, std::uint32_t flags, std::uint32_t prevpg,
                     std::uint32_t nextpg) noexcept {
    std::memset(p, 0, psize_);
    put32(p, pg);
    put32(p + 4, prevpg);
    put32(p + 8, nextpg);
    put32(p + 12, flags);
    put16(p + 16, static_cast<std::uint16_t>(kHeader));
    // 65536 (a 64 KiB page) is written as 0, as db(3) does (upper_of).
    put16(p + 18, static_cast<std::uint16_t>(psize_));
}

// Gathers n pages before a change starts, so that lack of space shows up before the tree is half
// altered. Free pages go to spares_, and file space is reserved for the remainder.
void Tree::reserve(std::uint32_t n) {
    // Free pages first: they are checked now, before anything changes.
    while (spares_.size() < n && free_ != 0) {
        const std::uint32_t pg = free_;
        if (pg < 2 || pg >= count_)
            throw Fault{pg, "free list leaves the file"};
        std::uint8_t *p = raw(pg);
        // Each page taken is marked live, so this also stops a list that loops: with 5, 7, 5 the
        // second visit to 5 fails.
        if (u32(p) != pg || pages_[pg].live)
            throw Fault{pg, "free list reaches a page in use"};
        pages_[pg].live = true;
        free_ = u32(p + 8);
        meta_dirty_ = true;
        spares_.push_back(pg);
    }
    if (spares_.size() >= n)
        return;
    // Sixteen extra pages save a call for every small growth. With count_ 10, n 3, one spare and
    // 4096-byte pages, 12 pages are needed and 28 are asked for; the test below compares only the
    // 12 with reserved_.
    const std::uint64_t want =
        (std::uint64_t{count_} + (n - spares_.size())) * psize_ + std::uint64_t{16} * psize_;
    if (want - std::uint64_t{16} * psize_ <= reserved_)
        return;
    // Room in the file for the pages to come, without changing its size.
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(reserved_),
                    static_cast<off_t>(want - reserved_)) == 0) {
        reserved_ = want;
    } else if (errno == ENOSPC || errno == EIO || errno == EDQUOT) {
        throw IoError{errno == EDQUOT ? ENOSPC : errno};
    } else {
        reserved_ = want; // a file system without reservations: the write will tell
    }
}

// The bytes of a reused page are still the old ones, so the caller has to initialise it.
std::uint32_t Tree::new_page() {
    if (!spares_.empty()) {
        const std::uint32_t pg = spares_.back();
        // Before the spare is taken off the list: if saving the copy runs out of memory, the page
        // is still in spares_.
        edit(pg);
        spares_.pop_back();
        // Checked as a tree page only once it is made one (split).
        pages_[pg].checked = false;
        pages_[pg].live = true;
        return pg;
    }
    if (count_ == 0xFFFFFFFFu)
        throw IoError{EFBIG};
    const std::uint32_t pg = count_;
    // Allocated before the slot is added, so a failure leaves pages_ and count_ in step. Growing
    // pages_ moves the Page objects but not their buffers: pointers to page bytes stay good,
    // references to a Page do not.
    auto b = std::make_unique<std::uint8_t[]>(psize_);
    pages_.emplace_back();
    pages_[pg].b = std::move(b);
    pages_[pg].live = true;
    ++count_;
    dirty(pg);
    return pg;
}

// Puts the page at the head of the free list, linked through its next field. Freeing 8 and then 9
// gives a list that starts 9, 8.
void Tree::free_page(std::uint32_t pg) {
    std::uint8_t *p = edit(pg);
    // As db(3) frees a page: the links change, the rest stays.
    put32(p + 4, 0);
    put32(p + 8, free_);
    free_ = pg;
    pages_[pg].live = false;
    meta_dirty_ = true;
}

// Taking from the back restores the old order. From the list 5, 7, 9 reserve takes 5 and 7; here 7
// is linked to 9, then 5 to 7, and free_ is 5 again.
void Tree::release_spares() {
    while (!spares_.empty()) {
        const std::uint32_t pg = spares_.back();
        spares_.pop_back();
        free_page(pg);
    }
}

namespace {

// pwrite may write less than asked, so it goes on from where the last call stopped. A write of
// zero bytes is an error, or the loop would never end.
void write_all(int fd, const std::uint8_t *b, std::size_t n, off_t at) {
    while (n > 0) {
        // An interrupted write is reported, as every failed write is.
        ssize_t w = ::pwrite(fd, b, n, at);
        if (w < 0)
            throw IoError{errno};
        if (w == 0)
            throw IoError{ENOSPC};
        b += w;
        n -= static_cast<std::size_t>(w);
        at += w;
    }
}

} // namespace

void Tree::flush() {
    // Spares are in neither the tree nor the free list, so they must be back on the list before
    // free_ is written.
    release_spares();
    if (!changed_)
        return;
    // Tree pages before the meta page, which names the free list.
    for (std::uint32_t pg = 1; pg < count_; ++pg)
        if (pages_[pg].dirty)
            write_all(fd_, pages_[pg].b.get(), psize_, static_cast<off_t>(pg) * psize_);
    if (meta_dirty_ || pages_[0].dirty) {
        // The meta page is loaded first, so that what follows its six words is written back
        // unchanged.
        std::uint8_t *m = raw(0);
        const std::uint32_t w[6] = {kMagic, kVersion, psize_, free_, nrecs_, nodups_ ? kNoDups : 0};
        for (int i = 0; i < 6; ++i)
            put32(m + 4 * i, w[i]);
        write_all(fd_, m, psize_, 0);
    }
    // Reached only when every write succeeded. After a failure the marks are still set, and the
    // next flush writes all those pages again.
    for (Page &page : pages_)
        page.dirty = false;
    meta_dirty_ = false;
    // fsync gives EINVAL for a descriptor that cannot be synced, which is not counted as a
    // failure.
    if (::fsync(fd_) != 0 && errno != EINVAL)
        throw IoError{errno};
    changed_ = false;
}

} // namespace vlibc::bdb
