// The whole-file checks of verify, and salvage's harvest of every record
// that can still be read.
#include "bdb/bdb_engine.hpp"

#include <algorithm>

namespace vlibc::bdb {

void Tree::verify_subtree(std::uint32_t pg, unsigned depth, const std::string *low,
                          const std::string *high, std::vector<std::uint32_t> *leaves,
                          int *leaf_depth) {
    if (depth > kMaxDepth)
        throw Fault{pg, "tree deeper than any valid one"};
    if (seen_[pg])
        throw Fault{pg, "page reached twice in the tree"};
    seen_[pg] = true;
    const std::uint8_t *p = tree_page(pg);
    const std::uint32_t n = nitems(p);
    std::string prev_key, key, scratch;
    const auto in_bounds = [&](const std::string &k) {
        return (!low || *low <= k) && (!high || k <= *high);
    };
    if (type(p) == kLeaf) {
        if (*leaf_depth < 0)
            *leaf_depth = static_cast<int>(depth);
        if (*leaf_depth != static_cast<int>(depth))
            throw Fault{pg, "leaves at different depths"};
        for (std::uint32_t i = 0; i < n; ++i) {
            key.assign(leaf_key(p, i, scratch));
            leaf_data(p, i, scratch);
            if (!in_bounds(key))
                throw Fault{pg, "key outside the bounds of its parent's entries"};
            if (i > 0 && key < prev_key)
                throw Fault{pg, "keys out of order"};
            prev_key.swap(key);
        }
        leaves->push_back(pg);
        return;
    }
    std::vector<std::string> seps(n);
    for (std::uint32_t i = 1; i < n; ++i) {
        seps[i].assign(internal_key(p, i, scratch));
        if (i > 1 && seps[i] < seps[i - 1])
            throw Fault{pg, "keys out of order"};
        if (!in_bounds(seps[i]))
            throw Fault{pg, "key outside the bounds of its parent's entries"};
    }
    for (std::uint32_t i = 0; i < n; ++i)
        verify_subtree(child(p, i), depth + 1, i == 0 ? low : &seps[i],
                       i + 1 < n ? &seps[i + 1] : high, leaves, leaf_depth);
}

void Tree::verify() {
    seen_.assign(count_, false);
    std::vector<std::uint32_t> leaves;
    int leaf_depth = -1;
    verify_subtree(kRoot, 0, nullptr, nullptr, &leaves, &leaf_depth);
    // The leaf chain links the leaves in key order, both ways.
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        const std::uint8_t *p = tree_page(leaves[i]);
        const std::uint32_t want_prev = i > 0 ? leaves[i - 1] : 0;
        const std::uint32_t want_next = i + 1 < leaves.size() ? leaves[i + 1] : 0;
        if (leaves[i] != kRoot && (prev(p) != want_prev || next(p) != want_next))
            throw Fault{leaves[i], "leaf chain does not follow the tree"};
    }
    // The free list: pages of the file that the tree does not use, once.
    std::uint64_t steps = 0;
    for (std::uint32_t pg = free_; pg != 0; pg = u32(raw(pg) + 8)) {
        if (pg < 2 || pg >= count_)
            throw Fault{pg, "free list leaves the file"};
        if (seen_[pg] || pages_[pg].live)
            throw Fault{pg, "free list reaches a page in use or loops"};
        seen_[pg] = true;
        if (++steps > count_)
            throw Fault{pg, "free list loops"};
    }
}

void Tree::salvage(const std::function<void(Bytes, Bytes)> &take) {
    // The leaves the tree still reaches, and those the leaf chain reaches
    // from them: pages reached by neither are free or forgotten.
    seen_.assign(count_, false);
    std::vector<std::uint32_t> todo{kRoot}, leaves;
    // Each page is taken once: the search ends.
    while (!todo.empty()) {
        const std::uint32_t pg = todo.back();
        todo.pop_back();
        if (pg == 0 || pg >= count_ || seen_[pg])
            continue;
        seen_[pg] = true;
        try {
            const std::uint8_t *p = tree_page(pg);
            if (type(p) == kLeaf) {
                leaves.push_back(pg);
                todo.push_back(next(p));
                todo.push_back(prev(p));
                continue;
            }
            for (std::uint32_t i = nitems(p); i-- > 0;) {
                const std::uint32_t c = u32(p + off(p, i) + 4);
                todo.push_back(c < count_ ? c : 0);
            }
        } catch (const Fault &) {
            // A damaged page: what lies below it may still be reached along
            // the leaf chain.
        }
    }
    std::sort(leaves.begin(), leaves.end());
    std::string ks, ds;
    for (std::uint32_t pg : leaves) {
        const std::uint8_t *p = tree_page(pg);
        for (std::uint32_t i = 0; i < nitems(p); ++i) {
            try {
                const Bytes k = leaf_key(p, i, ks);
                take(k, leaf_data(p, i, ds));
            } catch (const Fault &) {
                // A record whose overflow pages are lost.
            }
        }
    }
}

} // namespace vlibc::bdb
