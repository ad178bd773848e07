// The engine's changes: put (with page splits) and delete (with the removal
// of emptied pages).  Everything a change will read is read and checked,
// and the pages it needs are reserved, before the first byte changes, so
// that a damaged page or a full disk fails the call with the tree intact.
#include "bdb/bdb_engine.hpp"

#include <algorithm>
#include <cstring>

namespace vlibc::bdb {

namespace {

// The bytes of an item as it will stand on a page.
struct Entry {
    const std::uint8_t *p;
    std::uint32_t len;
};

// The length of the shortest prefix of b that sorts after a.
std::size_t prefix_after(Bytes a, Bytes b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return i + 1;
    return a.size() < b.size() ? a.size() + 1 : a.size();
}

} // namespace

std::uint32_t Tree::ovfl_pages(std::uint64_t size) const noexcept {
    const std::uint32_t plen = psize_ - kHeader;
    return static_cast<std::uint32_t>((size + plen - 1) / plen);
}

// Where key and data go: on the page, or on overflow pages, as db(3) decides
// it (so that a record's layout does not depend on which library wrote it).
Tree::Layout Tree::layout(Bytes key, Bytes data) const noexcept {
    const std::uint64_t limit = (psize_ - kHeader) / 2 - (2 + align4(9));
    Layout l{};
    std::uint64_t ks = key.size(), ds = data.size();
    if (ks + ds > limit) {
        if (ks > limit) {
            l.big_key = true;
            ks = kRef;
        }
        if (ks + ds > limit) {
            l.big_data = true;
            ds = kRef;
        }
        if (ks + ds > limit && !l.big_key) {
            l.big_key = true;
            ks = kRef;
        }
    }
    l.len = static_cast<std::uint32_t>(align4(9 + ks + ds));
    l.pages = (l.big_key ? ovfl_pages(key.size()) : 0) + (l.big_data ? ovfl_pages(data.size()) : 0);
    return l;
}

void Tree::write_leaf_item(std::uint8_t *p, Bytes key, Bytes data, const Layout &l) {
    std::memset(p, 0, l.len);
    std::uint8_t *at = p + 9;
    if (l.big_key) {
        put32(at, write_ovfl(key));
        put32(at + 4, static_cast<std::uint32_t>(key.size()));
        put32(p, kRef);
        at += kRef;
    } else {
        std::memcpy(at, key.data(), key.size());
        put32(p, static_cast<std::uint32_t>(key.size()));
        at += key.size();
    }
    if (l.big_data) {
        put32(at, write_ovfl(data));
        put32(at + 4, static_cast<std::uint32_t>(data.size()));
        put32(p + 4, kRef);
    } else {
        std::memcpy(at, data.data(), data.size());
        put32(p + 4, static_cast<std::uint32_t>(data.size()));
    }
    p[8] = static_cast<std::uint8_t>((l.big_key ? kBigKey : 0) | (l.big_data ? kBigData : 0));
}

std::vector<std::uint8_t> Tree::make_leaf_item(Bytes key, Bytes data, const Layout &l) {
    std::vector<std::uint8_t> item(l.len);
    write_leaf_item(item.data(), key, data, l);
    return item;
}

void Tree::preload_siblings(const Path &path, std::uint32_t leaf) {
    if (leaf != kRoot) {
        const std::uint8_t *p = tree_page(leaf);
        if (prev(p))
            tree_page(prev(p));
        if (next(p))
            tree_page(next(p));
    }
    for (unsigned level = 1; level < path.depth; ++level) {
        const std::uint8_t *p = tree_page(path.s[level].pg);
        if (prev(p))
            tree_page(prev(p));
        if (next(p))
            tree_page(next(p));
    }
}

void Tree::chains_of(const std::uint8_t *p, std::uint32_t index,
                     std::vector<std::uint32_t> *chain) {
    const std::uint32_t o = off(p, index);
    const std::uint8_t fl = p[o + 8];
    // A chain that an internal page also names stays (db(3) marks its first
    // page); the others are freed with the record.
    if (fl & kBigKey) {
        const std::size_t at = chain->size();
        check_chain(p + o + 9, chain);
        if (chain->size() > at && (u32(pages_[(*chain)[at]].b.get() + 12) & kPreserve))
            chain->resize(at);
    }
    if (fl & kBigData)
        check_chain(p + o + 9 + u32(p + o), chain);
}

void Tree::before_change() {
    if (!writable_)
        throw IoError{EPERM};
    // The cursor keeps its record by key and rank from now on.
    if (cursor_.set && !cursor_.moved) {
        const std::uint8_t *p = tree_page(cursor_.pg);
        cursor_.key.assign(leaf_key(p, cursor_.index, scratch_b_));
        cursor_.rank = 0;
        if (!nodups_) {
            std::uint32_t pg = cursor_.pg, index = cursor_.index;
            cursor_.budget = count_;
            while (step(false, &pg, &index) &&
                   leaf_key(tree_page(pg), index, scratch_b_) == Bytes(cursor_.key))
                ++cursor_.rank;
        }
        cursor_.moved = true;
    }
}

int Tree::put(Bytes key, Bytes data, unsigned flags) {
    before_change();
    Path path;
    std::uint32_t pg = 0, index = 0;
    bool exists = false;
    if (!nodups_ && flags == kNoOverwrite && find_first(key, &path, &pg, &index))
        return 1;
    // Without duplicates: where the key is, or goes.  With them: after the
    // key's last record.
    const Bound b = nodups_ ? Bound::kLower : Bound::kUpper;
    pg = descend_from(kRoot, 0, key, b, &path);
    index = leaf_bound(tree_page(pg), key, b);
    if (nodups_) {
        const std::uint8_t *p = tree_page(pg);
        if (index < nitems(p)) {
            exists = leaf_key(p, index, scratch_a_) == key;
        } else {
            // The key may open a later leaf.
            Path later = path;
            std::uint32_t lpg, lindex;
            if (find_first(key, &later, &lpg, &lindex)) {
                exists = true;
                path = later;
                pg = lpg;
                index = lindex;
            }
        }
        if (exists && flags == kNoOverwrite)
            return 1;
    }
    const Layout l = layout(key, data);
    std::uint8_t *p = tree_page(pg);
    std::vector<std::uint32_t> old;
    std::uint32_t room = upper_of(p) - u16(p + 16);
    if (exists) {
        chains_of(p, index, &old);
        room += item_size(p, off(p, index)) + 2;
    }
    const bool split = room < l.len + 2;
    if (split)
        preload_siblings(path, pg);
    reserve(l.pages + (split ? path.depth + 2 : 0));
    changed_ = true;
    if (!split && l.pages == 0 && old.empty()) {
        // One page changes, and nothing can fail once it does: the record
        // is written in place.
        std::uint8_t *q = edit(pg);
        if (exists)
            remove_item(q, index);
        write_leaf_item(insert_space(q, index, l.len), key, data, l);
        return 0;
    }
    begin_change();
    try {
        if (exists) {
            for (std::uint32_t c : old)
                free_page(c);
            remove_item(edit(pg), index);
        }
        insert_at(path, path.depth, pg, index, make_leaf_item(key, data, l));
    } catch (...) {
        rollback();
        throw;
    }
    guarding_ = false;
    return 0;
}

void Tree::insert_at(Path &path, unsigned level, std::uint32_t pg, std::uint32_t index,
                     const std::vector<std::uint8_t> &item) {
    const auto len = static_cast<std::uint32_t>(item.size());
    if (fits(pages_[pg].b.get(), len)) {
        insert_item(edit(pg), index, item.data(), len);
        return;
    }
    split(path, level, pg, index, item);
}

std::vector<std::uint8_t> Tree::separator(const std::uint8_t *left, const std::uint8_t *right,
                                          std::uint32_t rpg, bool leaf) {
    std::vector<std::uint8_t> sep;
    if (!leaf) {
        // The right page's first entry, pointing at the right page.
        sep.assign(right, right + align4(9 + std::uint64_t{u32(right)}));
        put32(sep.data() + 4, rpg);
        return sep;
    }
    const std::uint8_t rfl = right[8];
    if (rfl & kBigKey) {
        // The reference itself; the chain must outlive the leaf record.
        sep.assign(align4(9 + kRef), 0);
        std::memcpy(sep.data() + 9, right + 9, kRef);
        put32(sep.data(), kRef);
        sep[8] = kBigKey;
        const std::uint32_t first = u32(right + 9);
        ovfl_page(first);
        std::uint8_t *q = edit(first);
        put32(q + 12, u32(q + 12) | kPreserve);
    } else {
        const Bytes b(reinterpret_cast<const char *>(right + 9), u32(right));
        std::size_t n = b.size();
        if (!(left[8] & kBigKey))
            n = prefix_after(Bytes(reinterpret_cast<const char *>(left + 9), u32(left)), b);
        sep.assign(align4(9 + n), 0);
        std::memcpy(sep.data() + 9, b.data(), n);
        put32(sep.data(), static_cast<std::uint32_t>(n));
    }
    put32(sep.data() + 4, rpg);
    return sep;
}

void Tree::split(Path &path, unsigned level, std::uint32_t pg, std::uint32_t index,
                 const std::vector<std::uint8_t> &item) {
    const std::vector<std::uint8_t> copy(pages_[pg].b.get(), pages_[pg].b.get() + psize_);
    const std::uint8_t *c = copy.data();
    const bool leaf = type(c) == kLeaf;
    const std::uint32_t n = nitems(c) + 1;
    std::vector<Entry> e;
    e.reserve(n);
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        if (i == index)
            e.push_back({item.data(), static_cast<std::uint32_t>(item.size())});
        e.push_back({c + off(c, i), item_size(c, off(c, i))});
    }
    if (index == n - 1)
        e.push_back({item.data(), static_cast<std::uint32_t>(item.size())});

    // Records added in order at the end fill their pages; otherwise the
    // bytes are shared out evenly.
    const std::uint32_t cap = psize_ - kHeader;
    std::uint64_t total = 0;
    for (const Entry &x : e)
        total += x.len + 2;
    std::uint32_t s;
    if (leaf && index == n - 1 && next(c) == 0) {
        s = n - 1;
    } else {
        std::uint64_t acc = 0;
        for (s = 0; s < n - 1 && acc + e[s].len + 2 <= total / 2; ++s)
            acc += e[s].len + 2;
        if (s == 0)
            s = 1;
    }
    const auto side = [&](std::uint32_t from, std::uint32_t to) {
        std::uint64_t sum = 0;
        for (std::uint32_t i = from; i < to; ++i)
            sum += e[i].len + 2;
        return sum;
    };
    while (s > 1 && side(0, s) > cap)
        --s;
    while (s < n - 1 && side(s, n) > cap)
        ++s;
    if (side(0, s) > cap || side(s, n) > cap)
        throw Fault{pg, "items too large to split the page"};

    const std::uint32_t kind = leaf ? kLeaf : kInternal;
    const auto fill = [&](std::uint32_t to, std::uint32_t prevpg, std::uint32_t nextpg,
                          std::uint32_t from, std::uint32_t end) {
        std::uint8_t *p = edit(to);
        init_page(p, to, kind, prevpg, nextpg);
        pages_[to].checked = true;
        for (std::uint32_t i = from; i < end; ++i)
            insert_item(p, i - from, e[i].p, e[i].len);
    };
    if (pg == kRoot) {
        // The root stays page 1: its records move to two new pages below it.
        const std::uint32_t lpg = new_page(), rpg = new_page();
        fill(lpg, 0, rpg, 0, s);
        fill(rpg, lpg, 0, s, n);
        const std::vector<std::uint8_t> sep = separator(e[s - 1].p, e[s].p, rpg, leaf);
        std::uint8_t *r = edit(kRoot);
        init_page(r, kRoot, kInternal, 0, 0);
        std::uint8_t first[12] = {};
        put32(first + 4, lpg);
        insert_item(r, 0, first, sizeof first);
        insert_item(r, 1, sep.data(), static_cast<std::uint32_t>(sep.size()));
        return;
    }
    const std::uint32_t rpg = new_page();
    const std::uint32_t after = next(c);
    const std::vector<std::uint8_t> sep = separator(e[s - 1].p, e[s].p, rpg, leaf);
    fill(pg, prev(c), rpg, 0, s);
    fill(rpg, pg, after, s, n);
    if (after)
        put32(edit(after) + 4, rpg);
    const Step up = path.s[level - 1];
    insert_at(path, level - 1, up.pg, up.index + 1, sep);
}

int Tree::del(Bytes key) {
    before_change();
    int found = 1;
    for (;;) {
        Path path;
        std::uint32_t pg, index;
        if (!find_first(key, &path, &pg, &index))
            return found;
        delete_record(path, pg, index);
        found = 0;
        if (nodups_)
            return found; // the key had one record
    }
}

void Tree::delete_record(Path &path, std::uint32_t pg, std::uint32_t index) {
    std::uint8_t *p = tree_page(pg);
    std::vector<std::uint32_t> chain;
    chains_of(p, index, &chain);
    const bool empties = nitems(p) == 1 && pg != kRoot;
    if (empties) {
        // The pages that go with it, and their neighbours, read first.
        preload_siblings(path, pg);
        for (unsigned level = path.depth; level-- > 0;)
            tree_page(path.s[level].pg);
    }
    changed_ = true;
    if (!empties && chain.empty()) {
        remove_item(edit(pg), index);
        return;
    }
    begin_change();
    try {
        for (std::uint32_t c : chain)
            free_page(c);
        remove_item(edit(pg), index);
        if (empties)
            delete_page(path, path.depth, pg);
    } catch (...) {
        rollback();
        throw;
    }
    guarding_ = false;
}

void Tree::delete_page(Path &path, unsigned level, std::uint32_t pg) {
    const Step up = path.s[level - 1];
    if (nitems(pages_[up.pg].b.get()) > 1) {
        remove_item(edit(up.pg), up.index);
    } else if (up.pg == kRoot) {
        init_page(edit(kRoot), kRoot, kLeaf, 0, 0);
    } else {
        delete_page(path, level - 1, up.pg);
    }
    std::uint8_t *p = pages_[pg].b.get();
    const std::uint32_t before = prev(p), after = next(p);
    if (before)
        put32(edit(before) + 8, after);
    if (after)
        put32(edit(after) + 4, before);
    free_page(pg);
}

} // namespace vlibc::bdb
