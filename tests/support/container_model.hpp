// Plain C++ models of the string list and the string hash, shared by the
// seeded model tests (tests/list, tests/hash) and the containers fuzzer.
// Each operation calls the library, applies the same change to the model and
// checks the result; every one returns what went wrong, empty when nothing
// did, so that a test asserts on it and the fuzzer traps.  Header-only and
// free of GoogleTest, since the fuzzer is built without it.
#pragma once

#include <vexocore/hash.h>
#include <vexocore/list.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vexotest::model {

inline bool bytes_less(const std::string &a, const std::string &b) {
    return std::strcmp(a.c_str(), b.c_str()) < 0;
}

// The list's items (nullopt is a blank slot), its mode, and whether its items
// are in byte order (a sorted list switched to the other sorted mode keeps
// its old order, so finds by halving are then not checked).
class ListModel {
  public:
    using Items = std::vector<std::optional<std::string>>;
    // Starts from a freshly allocated list.
    explicit ListModel(const SzList *l) : first_size_(l->nSize) {}
    const Items &items() const { return m_; }
    int size() const { return static_cast<int>(m_.size()); }

    // The list's layout and items against the model.
    std::string check(const SzList *l) const {
        const char *base = reinterpret_cast<const char *>(l);
        if (l->nItem != size())
            return "item count " + std::to_string(l->nItem) + ", model " + std::to_string(size());
        if (l->fMode != mode_)
            return "mode " + std::to_string(l->fMode) + ", model " + std::to_string(mode_);
        if (l->pszEmpty != base + l->nSize - 1 || *l->pszEmpty != '\0')
            return "the empty string is not the block's last byte";
        if (l->nFree != l->EndofFree - reinterpret_cast<const char *>(&l->pszItem[l->nItem]) ||
            l->nFree < 0)
            return "nFree does not match EndofFree";
        // Growth doubles the block.
        int size = l->nSize;
        while (size > first_size_ && size % 2 == 0)
            size /= 2;
        if (size != first_size_)
            return "size " + std::to_string(l->nSize) + " is not " + std::to_string(first_size_) +
                   " times a power of two";
        std::vector<std::string> got;
        for (std::size_t i = 0; i < m_.size(); ++i) {
            const char *p = l->pszItem[i];
            const std::string at = " at item " + std::to_string(i);
            if (p != l->pszEmpty && (p < l->EndofFree || p >= base + l->nSize))
                return "string outside the string area" + at;
            if ((p == l->pszEmpty) != !m_[i])
                return m_[i] ? "blank slot" + at : "string in a blank slot" + at;
            if (m_[i] && *m_[i] != p)
                return "\"" + std::string(p) + "\", model \"" + *m_[i] + "\"" + at;
            got.emplace_back(p);
        }
        if (mode_ == 1 && byte_sorted_ && !std::is_sorted(got.begin(), got.end(), bytes_less))
            return "a list in mode 1 out of byte order";
        return {};
    }

    // Inserts at index, perhaps past the end (blank slots fill the gap); a
    // sorted list puts the string where its order says.
    std::string insert(SzList **l, int index, const std::string &s) {
        const int n = size();
        const int got = VLIBCSzListInsert(l, index, s.c_str());
        if (got < 0)
            return "insert failed";
        if (mode_ == 0) {
            if (got != index)
                return "inserted at " + std::to_string(got) + ", asked " + std::to_string(index);
            if (index > n)
                m_.resize(static_cast<std::size_t>(index));
            m_.insert(m_.begin() + index, s);
            return {};
        }
        if (got > n)
            return "sorted insert past the end";
        if (mode_ == 1 && byte_sorted_ && !fits_at(got, s))
            return "sorted insert out of order at " + std::to_string(got);
        m_.insert(m_.begin() + got, s);
        return {};
    }

    // Push (or unshift, with front) of s, or of the list's own item at
    // own_index when that is not negative (the block may move while it is
    // copied).
    std::string push(SzList **l, const std::string &s, bool front, int own_index = -1) {
        const int n = size();
        const std::string copy = own_index >= 0 ? value(own_index) : s;
        const char *arg = own_index >= 0 ? VLIBCSzListGet(*l, own_index) : s.c_str();
        const int got = front ? VLIBCSzListUnshift(l, arg) : VLIBCSzListPush(l, arg);
        if (got < 0 || got > n)
            return "push returned " + std::to_string(got);
        if (mode_ == 0 && got != (front ? 0 : n))
            return "unsorted push at " + std::to_string(got);
        m_.insert(m_.begin() + got, copy);
        return {};
    }

    // Removes the item at index; one out of range fails and changes nothing.
    std::string remove(SzList *l, int index) {
        const int free_before = l->nFree;
        char *got = VLIBCSzListRemove(l, index);
        if ((got != nullptr) != (index >= 0 && index < size()))
            return "remove of " + std::to_string(index) + (got ? " succeeded" : " failed");
        if (!got)
            return {};
        if (value(index) != got)
            return "removed \"" + std::string(got) + "\", model \"" + value(index) + "\"";
        if (l->nFree != free_before + static_cast<int>(sizeof(char *)))
            return "remove did not give back one slot";
        m_.erase(m_.begin() + index);
        return {};
    }

    void clean(SzList *l) {
        VLIBCSzListClean(l);
        std::erase_if(m_, [](const auto &x) { return !x; });
    }

    void remove_all(SzList *l) {
        VLIBCSzListRemoveAll(l);
        m_.clear();
    }

    // Sets mode to (0, 1 or 16); only an unsorted list is sorted, in byte
    // order or in the caseless order, which the model then takes from the
    // list once it has checked that the strings are the same.
    std::string sort(SzList *l, int to) {
        VLIBCSzListSortItems(l, to);
        if (mode_ == 0 && to != 0) {
            std::vector<std::string> live, sorted;
            for (const auto &x : m_)
                if (x)
                    live.push_back(*x);
            for (int i = 0; i < l->nItem; ++i)
                sorted.emplace_back(l->pszItem[i]);
            std::sort(live.begin(), live.end(), bytes_less);
            if (to == 1 && sorted != live)
                return "not sorted in byte order";
            std::sort(sorted.begin(), sorted.end(), bytes_less);
            if (sorted != live)
                return "sorting changed the strings";
            m_.clear();
            for (int i = 0; i < l->nItem; ++i)
                m_.emplace_back(l->pszItem[i]);
        }
        if (to != 1 || mode_ == 0)
            byte_sorted_ = to == 1 || (to == 0 && m_.empty());
        mode_ = to;
        if (VLIBCSzListSorted(l) != to)
            return "VLIBCSzListSorted disagrees with the mode set";
        return {};
    }

    // Finds s as the list's mode says (caseless in mode 16).
    std::string find(const SzList *l, const std::string &s) const {
        const int got =
            mode_ == 16 ? VLIBCSzListCaseFind(l, s.c_str()) : VLIBCSzListFind(l, s.c_str());
        if (mode_ == 16 || (mode_ == 1 && !byte_sorted_))
            return {};
        const auto it = std::find(m_.begin(), m_.end(), std::optional<std::string>(s));
        if ((got >= 0) != (it != m_.end()))
            return "find of \"" + s + "\" returned " + std::to_string(got);
        if (got >= 0 && m_[static_cast<std::size_t>(got)] != s)
            return "find of \"" + s + "\" points at another item";
        if (mode_ == 0 && got >= 0 && got != it - m_.begin())
            return "find of \"" + s + "\" is not the first match";
        return {};
    }

    std::string get(const SzList *l, int index) const {
        const char *got = VLIBCSzListGet(l, index);
        if (!got || value(index) != got)
            return "get of " + std::to_string(index);
        return {};
    }

  private:
    std::string value(int index) const { return m_[static_cast<std::size_t>(index)].value_or(""); }
    // Whether s at index keeps the live items around it in byte order.
    bool fits_at(int index, const std::string &s) const {
        for (int i = index - 1; i >= 0; --i)
            if (m_[static_cast<std::size_t>(i)])
                return !bytes_less(s, value(i)) && after_fits(index, s);
        return after_fits(index, s);
    }
    bool after_fits(int index, const std::string &s) const {
        for (int i = index; i < size(); ++i)
            if (m_[static_cast<std::size_t>(i)])
                return !bytes_less(value(i), s);
        return true;
    }

    Items m_;
    int first_size_;
    int mode_ = 0;
    bool byte_sorted_ = true;
};

// An independent simulation of the hash: the same buckets, probing and
// growth rule, written plainly, so that the bucket order (and so the order of
// files written from a hash) is checked after every step.
class HashModel {
  public:
    struct Bucket {
        std::optional<std::string> key, value; // deleted: no key, a value
    };

    // Starts from the geometry of a freshly allocated hash.
    explicit HashModel(const SzHash *h)
        : b_(static_cast<std::size_t>(h->nBucket)), cbData_(h->cbData) {}

    const std::vector<Bucket> &buckets() const { return b_; }

    // The hash's header and every bucket against the model.
    std::string check(const SzHash *h) const {
        if (h->nBucket != static_cast<int>(b_.size()))
            return "bucket count " + std::to_string(h->nBucket) + ", model " +
                   std::to_string(b_.size());
        if (h->nPair != nPair_)
            return "pair count " + std::to_string(h->nPair) + ", model " + std::to_string(nPair_);
        if (h->cbData != cbData_ || h->cbFree != cbData_ - used_)
            return "data area " + std::to_string(h->cbData) + "/" + std::to_string(h->cbFree) +
                   ", model " + std::to_string(cbData_) + "/" + std::to_string(cbData_ - used_);
        const char *data = reinterpret_cast<const char *>(&h->rgBucket[h->nBucket]);
        if (h->pNextFree != data + (h->cbData - h->cbFree))
            return "pNextFree does not follow the used data";
        for (int i = 0; i < h->nBucket; ++i) {
            const SzHashBucket &x = h->rgBucket[i];
            const Bucket &y = b_[static_cast<std::size_t>(i)];
            const std::string at = " in bucket " + std::to_string(i);
            if ((x.pszKey != nullptr) != y.key.has_value() ||
                (x.pszValue != nullptr) != y.value.has_value())
                return "occupancy differs" + at;
            if (y.key && (*y.key != x.pszKey || *y.value != x.pszValue))
                return "pair differs" + at;
        }
        return {};
    }

    // Sets k to v; with from, the value is the one the hash holds under that
    // key, passed as the library's own pointer (it may move while copied).
    std::string set(SzHash **h, const std::string &k, const std::string &v,
                    const std::string *from = nullptr) {
        const int want = model_set(k, v);
        const char *arg = from ? VLIBCSzHashGetValue(*h, from->c_str()) : v.c_str();
        const int got = VLIBCSzHashSetValue(h, k.c_str(), arg);
        if (got != want)
            return "set of \"" + k + "\" in bucket " + std::to_string(got) + ", model " +
                   std::to_string(want);
        return {};
    }

    std::string get(const SzHash *h, const std::string &k) const {
        const char *got = VLIBCSzHashGetValue(h, k.c_str());
        const int at = find(k);
        if ((got != nullptr) != (at >= 0) ||
            (got && *b_[static_cast<std::size_t>(at)].value != got))
            return "get of \"" + k + "\"";
        return {};
    }

    std::string remove(SzHash *h, const std::string &k) {
        const char *got = VLIBCSzHashRemoveKey(h, k.c_str());
        const int at = find(k);
        if ((got != nullptr) != (at >= 0))
            return "remove of \"" + k + "\"" + (got ? " succeeded" : " failed");
        if (at < 0)
            return {};
        Bucket &x = b_[static_cast<std::size_t>(at)];
        if (*x.value != got)
            return "remove of \"" + k + "\" returned another value";
        x.key.reset();
        --nPair_;
        return {};
    }

    // The keys as VLIBCSzHashEnumKey lists them: in bucket order.
    std::string enum_keys(const SzHash *h) const {
        SzList *keys = VLIBCSzListAlloc(0);
        const int n = VLIBCSzHashEnumKey(h, &keys);
        std::vector<std::string> got(keys->pszItem, keys->pszItem + keys->nItem), want;
        VLIBCSzListFree(keys);
        for (const Bucket &x : b_)
            if (x.key)
                want.push_back(*x.key);
        if (n != nPair_ || got != want)
            return "enumerated keys differ";
        return {};
    }

    void remove_all(SzHash *h) {
        VLIBCHashRemoveAll(h);
        for (Bucket &x : b_)
            x.key.reset();
        nPair_ = 0;
        used_ = 0;
    }

  private:
    static std::size_t code(const std::string &s, std::size_t n) {
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < s.size(); i += 4) {
            std::uint32_t g = 0;
            for (std::size_t j = 0; j < 4; ++j)
                g = g << 8 | (i + j < s.size() ? static_cast<unsigned char>(s[i + j]) : 0u);
            sum += g;
        }
        return sum % n;
    }
    int find(const std::string &k) const {
        const std::size_t n = b_.size(), h = code(k, n);
        for (std::size_t i = 0; i < n; ++i) {
            const Bucket &x = b_[(h + i) % n];
            if (!x.key && !x.value)
                return -1;
            if (x.key == k)
                return static_cast<int>((h + i) % n);
        }
        return -1;
    }
    int place(const std::string &k) const {
        const std::size_t n = b_.size(), h = code(k, n);
        if ((!b_[h].key && !b_[h].value) || b_[h].key == k)
            return static_cast<int>(h);
        int first = -1;
        for (std::size_t i = 1; i < n; ++i) {
            const std::size_t at = (h + i) % n;
            if (b_[at].key == k)
                return static_cast<int>(at);
            if (!b_[at].key && first < 0)
                first = static_cast<int>(at);
            if (!b_[at].key && !b_[at].value)
                return first;
        }
        return first;
    }
    void make_room(long needed) {
        const int n = static_cast<int>(b_.size());
        const bool grow = static_cast<float>(n - nPair_) / static_cast<float>(n) < 0.25f;
        const int buckets = grow ? 4 * n - 5 : n;
        int size = cbData_;
        if (cbData_ - used_ <= needed) {
            const long avg =
                nPair_ ? static_cast<long>(static_cast<float>(cbData_) / nPair_) : needed;
            size = static_cast<int>(cbData_ + (n - nPair_) * avg + needed);
        } else if (!grow) {
            return;
        }
        std::vector<Bucket> old = std::move(b_);
        b_.assign(static_cast<std::size_t>(buckets), Bucket{});
        cbData_ = size;
        used_ = 0;
        for (const Bucket &x : old)
            if (x.key) {
                b_[static_cast<std::size_t>(place(*x.key))] = x;
                used_ += static_cast<int>(x.key->size() + x.value->size() + 2);
            }
    }
    int model_set(const std::string &k, const std::string &v) {
        int at = place(k);
        if (b_[static_cast<std::size_t>(at)].key) {
            if (v.size() <= b_[static_cast<std::size_t>(at)].value->size()) {
                b_[static_cast<std::size_t>(at)].value = v;
                return at;
            }
            make_room(static_cast<long>(v.size()) + 1);
            at = place(k);
            used_ += static_cast<int>(v.size()) + 1;
        } else {
            make_room(static_cast<long>(k.size() + v.size()) + 2);
            at = place(k);
            used_ += static_cast<int>(k.size() + v.size()) + 2;
            ++nPair_;
            b_[static_cast<std::size_t>(at)].key = k;
        }
        b_[static_cast<std::size_t>(at)].value = v;
        return at;
    }

    std::vector<Bucket> b_;
    int cbData_, used_ = 0, nPair_ = 0;
};

} // namespace vexotest::model
