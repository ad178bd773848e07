// The engine's items: leaf records and internal entries on a page, and the
// overflow chains that hold big keys and values.
#include "bdb/bdb_engine.hpp"

#include <algorithm>
#include <cstring>

namespace vlibc::bdb {

// The 9 fixed bytes plus key and, on a leaf, data, rounded up to a multiple of 4: a 3-byte key
// with 10 bytes of data takes 22, so 24. On an internal page the second word is the child's number
// and not a size.
std::uint32_t Tree::item_size(const std::uint8_t *p, std::uint32_t o) const noexcept {
    const std::uint64_t ks = u32(p + o);
    if (type(p) == kLeaf)
        return static_cast<std::uint32_t>(align4(9 + ks + u32(p + o + 4)));
    return static_cast<std::uint32_t>(align4(9 + ks));
}

// The 2 is for the new index entry: a 24-byte item needs 26 free bytes.
bool Tree::fits(const std::uint8_t *p, std::uint32_t len) const noexcept {
    return upper_of(p) - u16(p + 16) >= len + 2;
}

// The index grows up from the header and the items grow down from the page's end. The caller must
// have asked fits first, as nothing is checked here. len is the padded size, the one item_size
// will find again. An index equal to the number of items appends.
std::uint8_t *Tree::insert_space(std::uint8_t *p, std::uint32_t index, std::uint32_t len) noexcept {
    const std::uint32_t lower = u16(p + 16), upper = upper_of(p) - len;
    std::uint8_t *linp = p + kHeader;
    const std::uint32_t n = (lower - kHeader) / 2;
    std::memmove(linp + 2 * (index + 1), linp + 2 * index, 2 * (n - index));
    put16(linp + 2 * index, static_cast<std::uint16_t>(upper));
    put16(p + 16, static_cast<std::uint16_t>(lower + 2));
    put16(p + 18, static_cast<std::uint16_t>(upper));
    return p + upper;
}

void Tree::insert_item(std::uint8_t *p, std::uint32_t index, const std::uint8_t *item,
                       std::uint32_t len) noexcept {
    std::memcpy(insert_space(p, index, len), item, len);
}

// Closes the gap by moving up the items below it. With 24-byte items at 4024, 4048 and 4072,
// removing the one at 4048 moves the first to 4048, leaves the one at 4072 alone and sets the
// upper bound to 4048.
void Tree::remove_item(std::uint8_t *p, std::uint32_t index) noexcept {
    // The items stay packed at the end of the page, as db(3) keeps them.
    const std::uint32_t n = nitems(p), upper = upper_of(p), o = off(p, index);
    // Measured before the move, which may overwrite the item.
    const std::uint32_t len = item_size(p, o);
    std::memmove(p + upper + len, p + upper, o - upper);
    std::uint8_t *linp = p + kHeader;
    for (std::uint32_t i = 0, j = 0; i < n; ++i) {
        if (i == index)
            continue;
        std::uint32_t v = u16(linp + 2 * i);
        if (v < o)
            v += len;
        put16(linp + 2 * j++, static_cast<std::uint16_t>(v));
    }
    put16(p + 16, static_cast<std::uint16_t>(kHeader + 2 * (n - 1)));
    put16(p + 18, static_cast<std::uint16_t>(upper + len));
}

// Pages 0 and 1 are the meta page and the root, and neither can be a child. The child's own
// contents are checked when tree_page loads it.
std::uint32_t Tree::child(const std::uint8_t *p, std::uint32_t i) const {
    const std::uint32_t c = u32(p + off(p, i) + 4);
    if (c < 2 || c >= count_)
        throw Fault{u32(p), "internal entry points outside the tree"};
    return c;
}

// Every page of the chain is checked and visited once, and the chain must
// hold the whole size.
Bytes Tree::read_ovfl(const std::uint8_t *ref, std::string &out) {
    std::uint32_t pg = u32(ref);
    std::uint32_t size = u32(ref + 4);
    const std::uint32_t plen = psize_ - kHeader;
    // The size is believed only as far as the file could hold it.
    if (std::uint64_t{size} > std::uint64_t{count_} * plen)
        throw Fault{pg, "overflow size larger than the file"};
    out.resize(size);
    if (visit_.size() < count_)
        visit_.resize(count_);
    // A page counts as visited when it holds the current stamp, so the array need not be cleared
    // for each chain. Only when the stamp wraps to 0 is it cleared, or old stamps could match
    // again.
    if (++visit_stamp_ == 0) {
        std::fill(visit_.begin(), visit_.end(), 0);
        visit_stamp_ = 1;
    }
    for (std::uint32_t done = 0; done < size;) {
        if (pg == 0)
            throw Fault{u32(ref), "overflow chain shorter than its size"};
        const std::uint8_t *p = ovfl_page(pg);
        if (visit_[pg] == visit_stamp_)
            throw Fault{pg, "overflow chain loops"};
        visit_[pg] = visit_stamp_;
        const std::uint32_t n = std::min(size - done, plen);
        std::memcpy(out.data() + done, p + kHeader, n);
        done += n;
        pg = next(p);
    }
    // The result points into out and is good only until out changes.
    return Bytes(out.data(), out.size());
}

// The whole chain is read before the first page is added, so a damaged one throws with *chain
// untouched.
void Tree::check_chain(const std::uint8_t *ref, std::vector<std::uint32_t> *chain) {
    std::string discard;
    std::uint32_t pg = u32(ref);
    read_ovfl(ref, discard);
    // read_ovfl checked every page; collect them.
    const std::uint32_t plen = psize_ - kHeader;
    // With a plen of 4000, a size of 10000 leaves 10000, 6000 and 2000, which makes three pages.
    for (std::uint64_t left = u32(ref + 4); left > 0; left -= std::min<std::uint64_t>(left, plen)) {
        chain->push_back(pg);
        pg = next(pages_[pg].b.get());
    }
}

// Returns the chain's first page, or 0 for no bytes. Each page is linked from the one before once
// its number is known; last stays valid because page buffers do not move when new_page adds a
// page.
std::uint32_t Tree::write_ovfl(Bytes bytes) {
    const std::uint32_t plen = psize_ - kHeader;
    std::uint32_t first = 0;
    std::uint8_t *last = nullptr;
    for (std::size_t done = 0; done < bytes.size();) {
        const std::uint32_t pg = new_page();
        std::uint8_t *p = edit(pg);
        init_page(p, pg, kOverflow, 0, 0);
        // An overflow page has no index, so the bounds that init_page set are cleared.
        put16(p + 16, 0);
        put16(p + 18, 0);
        const std::size_t n = std::min<std::size_t>(bytes.size() - done, plen);
        std::memcpy(p + kHeader, bytes.data() + done, n);
        done += n;
        if (last)
            put32(last + 8, pg);
        else
            first = pg;
        last = p;
    }
    return first;
}

} // namespace vlibc::bdb
