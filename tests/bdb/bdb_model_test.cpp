// Random put, get, delete and cursor walks against a multimap, with and
// without duplicate keys, markers skipped or not.
#include "bdb/bdb_support.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Model = std::multimap<std::string, std::string>;
using Records = std::vector<std::pair<std::string, std::string>>;

// The model's records in walk order; duplicates of one key come in an order
// of the db library's choosing, so they are compared sorted.
Records expected(const Model &m, bool skip) {
    Records r;
    for (const auto &kv : m)
        if (!skip || kv.first[0] != '#')
            r.push_back(kv);
    std::sort(r.begin(), r.end());
    return r;
}

Records sorted(Records r) {
    std::sort(r.begin(), r.end());
    return r;
}

// Keys in order, as the walk saw them.
std::vector<std::string> keys(const Records &r) {
    std::vector<std::string> k;
    for (const auto &kv : r)
        k.push_back(kv.first);
    return k;
}

// Values up to this many bytes; in a database with duplicates a tenth of it.
// Many duplicates of values this long, deleted and stored again, make the
// db library return records that were deleted (see bdb.h): its limit, not
// one of this library.
constexpr size_t kMaxValue = 300;

class BdbModel : public ::testing::TestWithParam<int> {};

TEST_P(BdbModel, MatchesAMultimap) {
    const bool dup = GetParam() == 1;
    vexotest::TempDir dir;
    vexotest::Db db(dir.file("m.db"), O_RDWR | O_CREAT, GetParam());
    ASSERT_NE(db.h, nullptr);
    std::mt19937 rng(dup ? 7 : 11);
    std::vector<std::string> pool = {
        "a",    "b",  "ab", "abc", "#m", "#", "#VEXO", std::string(1, '\0'), std::string("k\0", 2),
        "\xFF", "zz", "m"};
    for (int i = 0; i < 20; ++i)
        pool.push_back("key" + std::to_string(i * 37));
    Model model;
    const auto value = [&] {
        std::string v(1 + rng() % (dup ? kMaxValue / 10 : kMaxValue), '\0');
        for (auto &c : v)
            c = static_cast<char>(rng());
        return v;
    };
    for (int step = 0; step < 3000; ++step) {
        const std::string &k = pool[rng() % pool.size()];
        switch (rng() % 8) {
        case 0:
        case 1:
        case 2: {
            std::string v = value();
            ASSERT_EQ(db.set(k, v), 0);
            if (!dup || k[0] == '#')
                model.erase(k);
            model.emplace(k, v);
            break;
        }
        case 3: {
            int r = VLIBCBdbDelete(db.h, k.data(), k.size());
            ASSERT_EQ(r, model.count(k) ? 0 : -1) << step;
            model.erase(k);
            break;
        }
        case 4:
        case 5: {
            std::string got = db.get(k);
            auto [lo, hi] = model.equal_range(k);
            if (lo == hi) {
                EXPECT_EQ(got, "<error 8192>") << step;
            } else {
                bool found = false;
                for (auto it = lo; it != hi; ++it)
                    found |= it->second == got;
                ASSERT_TRUE(found) << step;
            }
            break;
        }
        case 6: {
            const bool skip = rng() % 2;
            const bool back = rng() % 2;
            ASSERT_EQ(VLIBCBdbCursorSetType(db.h, back ? BDB_CURSOR_LAST : BDB_CURSOR_FIRST), 0);
            // FIRST and LAST stay put unless a marker is skipped: one step
            // with them, then the walk goes on with NEXT or PREV.
            std::vector<std::pair<std::string, std::string>> walk;
            void *kb = nullptr, *vb = nullptr;
            size_t ks = 0, vs = 0;
            if (VLIBCBdbCursorGet(db.h, skip, &kb, &ks, &vb, &vs) == 0) {
                walk.emplace_back(std::string(static_cast<char *>(kb), ks),
                                  std::string(static_cast<char *>(vb), vs));
                ASSERT_EQ(VLIBCBdbCursorSetType(db.h, back ? BDB_CURSOR_PREV : BDB_CURSOR_NEXT), 0);
                while (VLIBCBdbCursorGet(db.h, skip, &kb, &ks, &vb, &vs) == 0)
                    walk.emplace_back(std::string(static_cast<char *>(kb), ks),
                                      std::string(static_cast<char *>(vb), vs));
            }
            EXPECT_EQ(VLIBCErrGet(), ERR_BDB_END_OF_RECORDS);
            std::free(kb);
            std::free(vb);
            if (back)
                std::reverse(walk.begin(), walk.end());
            Records want = expected(model, skip);
            ASSERT_EQ(keys(walk), keys(want)) << step;
            ASSERT_TRUE(sorted(walk) == want) << step;
            break;
        }
        default: {
            // A search: the smallest key >= k, markers skipped or not.
            const bool skip = rng() % 2;
            ASSERT_EQ(VLIBCBdbCursorSetType(db.h, BDB_CURSOR_SET), 0);
            void *kb = std::malloc(k.size()), *vb = nullptr;
            std::memcpy(kb, k.data(), k.size());
            size_t ks = k.size(), vs = 0;
            int r = VLIBCBdbCursorGet(db.h, skip, &kb, &ks, &vb, &vs);
            auto it = model.lower_bound(k);
            while (skip && it != model.end() && it->first[0] == '#')
                it = model.upper_bound(it->first);
            if (it == model.end()) {
                EXPECT_EQ(r, -1) << step;
            } else {
                ASSERT_EQ(r, 0) << step;
                EXPECT_EQ(std::string(static_cast<char *>(kb), ks), it->first) << step;
            }
            std::free(kb);
            std::free(vb);
            break;
        }
        }
    }
    // The same contents after the file is closed and opened again.
    db.close();
    vexotest::Db again(dir.file("m.db"), O_RDONLY, GetParam());
    ASSERT_NE(again.h, nullptr);
    EXPECT_EQ(sorted(again.walk(0)), expected(model, false));
}

INSTANTIATE_TEST_SUITE_P(Duplicates, BdbModel, ::testing::Values(0, 1));

} // namespace
