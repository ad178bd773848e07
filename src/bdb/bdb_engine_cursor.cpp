// The engine's reads: get and the cursor.  The cursor stands on a record;
// once the tree has changed it finds that record again by its key and its
// rank among the records of that key, so that a walk that deletes as it goes
// neither repeats nor misses a record.
#include "bdb/bdb_engine.hpp"

namespace vlibc::bdb {

int Tree::get(Bytes key, DBT *data) {
    Path path;
    std::uint32_t pg, index;
    if (!find_first(key, &path, &pg, &index))
        return 1;
    const Bytes d = leaf_data(tree_page(pg), index, rdata_);
    data->data = const_cast<char *>(d.data());
    data->size = d.size();
    return 0;
}

int Tree::deliver(std::uint32_t pg, std::uint32_t index, DBT *key, DBT *data) {
    cursor_.set = true;
    cursor_.moved = false;
    cursor_.pg = pg;
    cursor_.index = index;
    const std::uint8_t *p = tree_page(pg);
    const Bytes k = leaf_key(p, index, rkey_);
    const Bytes d = leaf_data(p, index, rdata_);
    key->data = const_cast<char *>(k.data());
    key->size = k.size();
    data->data = const_cast<char *>(d.data());
    data->size = d.size();
    return 0;
}

// Where the cursor's record is now: *exact when it is still there, else the
// record that follows the place it had.  False when nothing follows.
bool Tree::refind(std::uint32_t *pg, std::uint32_t *index, bool *exact) {
    Path path;
    cursor_.budget = count_;
    *exact = false;
    const bool equal = find_first(cursor_.key, &path, pg, index);
    if (*index >= nitems(tree_page(*pg)))
        return false; // nothing at or after the key
    if (!equal)
        return true;
    const Bytes key(cursor_.key);
    for (std::uint64_t r = cursor_.rank; r > 0; --r) {
        if (!step(true, pg, index))
            return false;
        if (leaf_key(tree_page(*pg), *index, scratch_b_) != key)
            return true;
    }
    *exact = true;
    return true;
}

int Tree::seq(DBT *key, DBT *data, unsigned flags) {
    std::uint32_t pg = 0, index = 0;
    // The leaf chain may be followed as far as the file has pages, from
    // where the walk was last placed.
    const bool placed = flags != kNext && flags != kPrev;
    if (placed || !cursor_.set)
        cursor_.budget = count_;
    switch (flags) {
    case kCursor: {
        Path path;
        const Bytes want(static_cast<const char *>(key->data), key->size);
        find_first(want, &path, &pg, &index);
        if (index >= nitems(tree_page(pg)))
            return 1;
        return deliver(pg, index, key, data);
    }
    case kFirst:
    case kLast:
        if (!edge(flags == kLast, &pg, &index))
            return 1;
        return deliver(pg, index, key, data);
    default: // kNext, kPrev
        break;
    }
    const bool forward = flags == kNext;
    if (!cursor_.set) {
        if (!edge(!forward, &pg, &index))
            return 1;
        return deliver(pg, index, key, data);
    }
    if (cursor_.moved) {
        bool exact = false;
        if (!refind(&pg, &index, &exact)) {
            // Past the last record: going back finds the last one.
            if (forward || !edge(true, &pg, &index))
                return 1;
            return deliver(pg, index, key, data);
        }
        if (!exact && forward)
            return deliver(pg, index, key, data);
    } else {
        pg = cursor_.pg;
        index = cursor_.index;
    }
    if (!step(forward, &pg, &index))
        return 1;
    return deliver(pg, index, key, data);
}

int Tree::del_cursor() {
    if (!cursor_.set)
        return 1;
    before_change();
    std::uint32_t pg, index;
    bool exact = false;
    if (!refind(&pg, &index, &exact) || !exact)
        return 1;
    // The record found again, with the path to it.
    Path path;
    std::uint32_t fpg, findex;
    find_first(cursor_.key, &path, &fpg, &findex);
    for (std::uint64_t r = cursor_.rank; r > 0; --r) {
        if (findex + 1 < nitems(tree_page(fpg))) {
            ++findex;
        } else {
            do {
                if (!next_leaf(&path, &fpg))
                    return 1;
            } while (nitems(tree_page(fpg)) == 0);
            findex = 0;
        }
    }
    delete_record(path, fpg, findex);
    return 0;
}

} // namespace vlibc::bdb
