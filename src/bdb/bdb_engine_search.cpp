// The engine's searches.  The keys of child i of an internal page lie from
// its entry's key to the next entry's key, both included (duplicates may
// straddle a boundary); entry 0's key is never compared, as db(3) leaves
// the leftmost one empty.
#include "bdb/bdb_engine.hpp"

namespace vlibc::bdb {

std::uint32_t Tree::descend_from(std::uint32_t pg, unsigned level, Bytes key, Bound b, Path *path) {
    for (;;) {
        const std::uint8_t *p = tree_page(pg);
        if (type(p) == kLeaf) {
            path->depth = level;
            return pg;
        }
        if (level >= kMaxDepth)
            throw Fault{pg, "tree deeper than any valid one"};
        const std::uint32_t n = nitems(p);
        std::uint32_t i;
        if (b == Bound::kLeftmost) {
            i = 0;
        } else if (b == Bound::kRightmost) {
            i = n - 1;
        } else {
            // The first entry from 1 on whose key is not below the key (or
            // above it, for kUpper); the child before it.
            std::uint32_t lo = 1, hi = n;
            while (lo < hi) {
                const std::uint32_t mid = lo + (hi - lo) / 2;
                const int c = compare_keys(internal_key(p, mid, scratch_a_), key);
                if (b == Bound::kLower ? c < 0 : c <= 0)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            i = lo - 1;
        }
        path->s[level] = {pg, i};
        ++level;
        pg = child(p, i);
    }
}

std::uint32_t Tree::leaf_bound(const std::uint8_t *p, Bytes key, Bound b) {
    std::uint32_t lo = 0, hi = nitems(p);
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        const int c = compare_keys(leaf_key(p, mid, scratch_a_), key);
        if (b == Bound::kUpper ? c <= 0 : c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool Tree::next_leaf(Path *path, std::uint32_t *pg) {
    for (unsigned level = path->depth; level-- > 0;) {
        const std::uint8_t *p = tree_page(path->s[level].pg);
        if (path->s[level].index + 1 < nitems(p)) {
            ++path->s[level].index;
            *pg = descend_from(child(p, path->s[level].index), level + 1, Bytes(), Bound::kLeftmost,
                               path);
            return true;
        }
    }
    return false;
}

bool Tree::find_first(Bytes key, Path *path, std::uint32_t *pg, std::uint32_t *index) {
    *pg = descend_from(kRoot, 0, key, Bound::kLower, path);
    *index = leaf_bound(tree_page(*pg), key, Bound::kLower);
    // The first record may open a later leaf; empty leaves are passed over.
    for (std::uint32_t budget = count_; *index >= nitems(tree_page(*pg));) {
        if (budget-- == 0)
            throw Fault{*pg, "tree loops"};
        if (!next_leaf(path, pg))
            return false;
        *index = 0;
    }
    return leaf_key(tree_page(*pg), *index, scratch_a_) == key;
}

bool Tree::step(bool forward, std::uint32_t *pg, std::uint32_t *index) {
    const std::uint8_t *p = tree_page(*pg);
    if (forward && *index + 1 < nitems(p)) {
        ++*index;
        return true;
    }
    if (!forward && *index > 0 && *index <= nitems(p)) {
        --*index;
        return true;
    }
    // Along the leaf chain, passing over empty leaves; a chain that comes
    // back on itself is cut off by the number of pages.
    for (std::uint32_t at = *pg;;) {
        const std::uint32_t to = forward ? next(p) : prev(p);
        if (to == 0)
            return false;
        if (cursor_.budget-- == 0)
            throw Fault{at, "leaf chain loops"};
        p = tree_page(to);
        if (type(p) != kLeaf)
            throw Fault{at, "leaf chain reaches a page of another type"};
        at = to;
        if (nitems(p) > 0) {
            *pg = to;
            *index = forward ? 0 : nitems(p) - 1;
            return true;
        }
    }
}

bool Tree::edge(bool last, std::uint32_t *pg, std::uint32_t *index) {
    Path path;
    *pg = descend_from(kRoot, 0, Bytes(), last ? Bound::kRightmost : Bound::kLeftmost, &path);
    const std::uint8_t *p = tree_page(*pg);
    if (nitems(p) > 0) {
        *index = last ? nitems(p) - 1 : 0;
        return true;
    }
    // An empty leaf at the edge: step from before its start (or past its end).
    *index = last ? 0 : nitems(p);
    return step(!last, pg, index);
}

} // namespace vlibc::bdb
