// Drives a string list and a string hash through the operation sequence that
// the input spells out, and checks both after every step against plain C++
// models (and their own layout rules).  Any difference traps.
#include "fuzz_target.hpp"

#include <vexocore/hash.h>
#include <vexocore/list.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond))                                                                               \
            __builtin_trap();                                                                      \
    } while (0)

class Input {
  public:
    Input(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ == end_; }
    unsigned byte() { return p_ == end_ ? 0 : *p_++; }
    // A length byte, then that many bytes (NULs dropped).
    std::string string() {
        const size_t want = byte() % 48;
        const size_t n = std::min(want, static_cast<size_t>(end_ - p_));
        std::string s(reinterpret_cast<const char *>(p_), n);
        p_ += n;
        s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
        return s;
    }

  private:
    const uint8_t *p_, *end_;
};

using ListModel = std::vector<std::optional<std::string>>;

bool bytes_less(const std::string &a, const std::string &b) {
    return std::strcmp(a.c_str(), b.c_str()) < 0;
}

// The list's state besides its items: its mode, and whether its items are in
// byte order (a sorted list switched to the other sorted mode keeps its old
// order).
struct ListState {
    int mode = 0;
    bool byte_sorted = true;
};

void check_list(const SzList *l, const ListModel &m, const ListState &st) {
    const int mode = st.mode;
    const char *base = reinterpret_cast<const char *>(l);
    CHECK(l->nItem == static_cast<int>(m.size()));
    CHECK(l->fMode == mode);
    CHECK(l->pszEmpty == base + l->nSize - 1 && *l->pszEmpty == '\0');
    CHECK(l->nFree == l->EndofFree - reinterpret_cast<const char *>(&l->pszItem[l->nItem]));
    CHECK(l->nFree >= 0);
    std::vector<std::string> got, want;
    for (size_t i = 0; i < m.size(); ++i) {
        const char *p = l->pszItem[i];
        CHECK(p == l->pszEmpty || (p >= l->EndofFree && p < base + l->nSize));
        CHECK((p == l->pszEmpty) == !m[i]);
        got.emplace_back(p);
        want.push_back(m[i].value_or(""));
    }
    CHECK(got == want);
    if (mode == 1 && st.byte_sorted)
        CHECK(std::is_sorted(got.begin(), got.end(), bytes_less));
}

void step_list(Input &in, SzList **l, ListModel &m, ListState &st) {
    const int mode = st.mode;
    const unsigned op = in.byte() % 9;
    const int n = static_cast<int>(m.size());
    switch (op) {
    case 0: { // insert at an index, perhaps past the end
        const int index = static_cast<int>(in.byte() % (static_cast<unsigned>(n) + 8));
        const std::string s = in.string();
        const int got = VLIBCSzListInsert(l, index, s.c_str());
        CHECK(got >= 0);
        if (mode == 0) {
            CHECK(got == index);
            if (index < n) {
                m.insert(m.begin() + index, s);
            } else {
                m.resize(static_cast<size_t>(index));
                m.push_back(s);
            }
        } else {
            CHECK(got <= n);
            m.insert(m.begin() + got, s);
        }
        break;
    }
    case 1:
    case 2: {
        const std::string s = in.string();
        const int got = op == 1 ? VLIBCSzListPush(l, s.c_str()) : VLIBCSzListUnshift(l, s.c_str());
        CHECK(got >= 0 && got <= n);
        if (mode == 0)
            CHECK(got == (op == 1 ? n : 0));
        m.insert(m.begin() + got, s);
        break;
    }
    case 3: { // remove; out of range fails
        const int index = static_cast<int>(in.byte()) - 2;
        char *got = VLIBCSzListRemove(*l, index);
        CHECK((got != nullptr) == (index >= 0 && index < n));
        if (got) {
            CHECK(m[static_cast<size_t>(index)].value_or("") == got);
            m.erase(m.begin() + index);
        }
        break;
    }
    case 4:
        VLIBCSzListClean(*l);
        std::erase_if(m, [](const auto &x) { return !x; });
        break;
    case 5: { // sort or change mode
        const int to = std::array{0, 1, 16}[in.byte() % 3];
        VLIBCSzListSortItems(*l, to);
        if (mode == 0 && to != 0) {
            std::vector<std::string> live, sorted;
            for (const auto &x : m)
                if (x)
                    live.push_back(*x);
            for (int i = 0; i < (*l)->nItem; ++i)
                sorted.emplace_back((*l)->pszItem[i]);
            // The same strings; in byte order, or in the caseless order,
            // which the model then takes from the list.
            std::sort(live.begin(), live.end(), bytes_less);
            if (to == 1)
                CHECK(sorted == live);
            std::sort(sorted.begin(), sorted.end(), bytes_less);
            CHECK(sorted == live);
            m.clear();
            for (int i = 0; i < (*l)->nItem; ++i)
                m.emplace_back((*l)->pszItem[i]);
        }
        if (to != 1 || mode == 0)
            st.byte_sorted = to == 1 || (to == 0 && m.empty());
        st.mode = to;
        break;
    }
    case 6: { // find
        const std::string s = in.string();
        const int got =
            mode == 16 ? VLIBCSzListCaseFind(*l, s.c_str()) : VLIBCSzListFind(*l, s.c_str());
        if (mode == 0 || (mode == 1 && st.byte_sorted)) {
            const auto it = std::find(m.begin(), m.end(), std::optional<std::string>(s));
            CHECK((got >= 0) == (it != m.end()));
            if (got >= 0)
                CHECK(m[static_cast<size_t>(got)] == s);
            if (mode == 0)
                CHECK(got < 0 || got == it - m.begin());
        }
        break;
    }
    case 7: // add an item of the list itself (it may move while copying)
        if (n > 0) {
            const int index = static_cast<int>(in.byte() % static_cast<unsigned>(n));
            const std::string s = m[static_cast<size_t>(index)].value_or("");
            const int got = VLIBCSzListPush(l, VLIBCSzListGet(*l, index));
            CHECK(got >= 0);
            m.insert(m.begin() + got, s);
        }
        break;
    case 8:
        if (in.byte() % 4 == 0) {
            VLIBCSzListRemoveAll(*l);
            m.clear();
        }
        break;
    }
}

void check_hash(const SzHash *h, const std::map<std::string, std::string> &m) {
    CHECK(h->nPair == static_cast<int>(m.size()));
    CHECK(h->cbFree >= 0 && h->cbFree <= h->cbData);
    const char *data = reinterpret_cast<const char *>(&h->rgBucket[h->nBucket]);
    CHECK(h->pNextFree == data + (h->cbData - h->cbFree));
    CHECK(VLIBCSzHashEnumKey(h, nullptr) == static_cast<int>(m.size()) || m.empty());
    for (const auto &[k, v] : m) {
        const char *got = VLIBCSzHashGetValue(h, k.c_str());
        CHECK(got && v == got);
    }
}

void step_hash(Input &in, SzHash **h, std::map<std::string, std::string> &m) {
    const unsigned op = in.byte() % 6;
    const std::string k = in.string();
    switch (op) {
    case 0:
    case 1: {
        const std::string v = in.string();
        const int b = VLIBCSzHashSetValue(h, k.c_str(), v.c_str());
        CHECK(b >= 0 && b < (*h)->nBucket);
        CHECK((*h)->rgBucket[b].pszKey && k == (*h)->rgBucket[b].pszKey);
        m[k] = v;
        break;
    }
    case 2: { // a value read from the hash stored under another key
        if (m.empty())
            break;
        const auto &[from, value] = *m.begin();
        const std::string copy = value;
        CHECK(VLIBCSzHashSetValue(h, k.c_str(), VLIBCSzHashGetValue(*h, from.c_str())) >= 0);
        m[k] = copy;
        break;
    }
    case 3: {
        const char *got = VLIBCSzHashRemoveKey(*h, k.c_str());
        const auto it = m.find(k);
        CHECK((got != nullptr) == (it != m.end()));
        if (got) {
            CHECK(it->second == got);
            m.erase(it);
        }
        break;
    }
    case 4: {
        SzList *keys = VLIBCSzListAlloc(0);
        CHECK(VLIBCSzHashEnumKey(*h, &keys) == static_cast<int>(m.size()));
        std::vector<std::string> got(keys->pszItem, keys->pszItem + keys->nItem);
        std::sort(got.begin(), got.end());
        std::vector<std::string> want;
        for (const auto &kv : m)
            want.push_back(kv.first);
        CHECK(got == want);
        VLIBCSzListFree(keys);
        break;
    }
    case 5:
        if (k.size() % 4 == 0) {
            VLIBCHashRemoveAll(*h);
            m.clear();
        }
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in(data, size);
    SzList *l = VLIBCSzListAlloc(static_cast<int>(in.byte()) * 4);
    SzHash *h = VLIBCSzHashAlloc(static_cast<int>(in.byte()) * 4);
    ListModel lm;
    std::map<std::string, std::string> hm;
    ListState st;
    for (int steps = 0; !in.empty() && steps < 2000; ++steps) {
        if (in.byte() % 2) {
            step_list(in, &l, lm, st);
            check_list(l, lm, st);
        } else {
            step_hash(in, &h, hm);
            check_hash(h, hm);
        }
    }
    VLIBCSzListFree(l);
    VLIBCSzHashFree(h);
    return 0;
}
